#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <memory>
#include <utility>

#include "util/fifo.h"

// One end of a two-way pipe between two threads: it writes one FIFO and
// reads the other. Each FIFO has exactly one writer and one reader, so
// neither end locks unless it was made to serialize its writes (for more
// than one writing thread). The FIFOs live as long as either end does.
template<class SendType, class ReceiveType>
class MessagePipe {
  public:
    MessagePipe(FIFO<SendType>& sendFifo,
            FIFO<ReceiveType>& receiveFifo,
            std::shared_ptr<void> pReferenceHolder,
            bool serializeWrites)
            : m_sendFifo(sendFifo),
              m_receiveFifo(receiveFifo),
              m_pReferenceHolder(std::move(pReferenceHolder)),
              m_bSerializeWrites(serializeWrites) {
    }
    MessagePipe(const MessagePipe&) = delete;
    MessagePipe& operator=(const MessagePipe&) = delete;

    // Reader: the number of messages waiting.
    int messageCount() const {
        return m_receiveFifo.readAvailable();
    }

    // Reader: copies out at most count messages; never blocks.
    int readMessages(ReceiveType* pMessages, int count) {
        return m_receiveFifo.read(pMessages, count);
    }

    // Writer: the number of messages written, fewer when the FIFO is full.
    int writeMessages(const SendType* pMessages, int count) {
        if (m_bSerializeWrites) {
            QMutexLocker locker(&m_serializationMutex);
            return m_sendFifo.write(pMessages, count);
        }
        return m_sendFifo.write(pMessages, count);
    }

  private:
    QMutex m_serializationMutex;
    FIFO<SendType>& m_sendFifo;
    FIFO<ReceiveType>& m_receiveFifo;
    std::shared_ptr<void> m_pReferenceHolder;
    const bool m_bSerializeWrites;
};

// The two FIFOs of a pipe; made only through makeTwoWayMessagePipe.
template<class RequestType, class ResponseType>
class TwoWayMessagePipe {
  public:
    typedef MessagePipe<RequestType, ResponseType> RequestEnd;
    typedef MessagePipe<ResponseType, RequestType> ResponseEnd;

    // The requesting end (writes requests, reads responses) and the
    // answering end, both owned by the caller. The FIFO capacities are
    // rounded up to powers of two.
    static std::pair<RequestEnd*, ResponseEnd*> makeTwoWayMessagePipe(
            int requestCapacity,
            int responseCapacity,
            bool serializeRequestWrites,
            bool serializeResponseWrites) {
        std::shared_ptr<TwoWayMessagePipe> pPipe(
                new TwoWayMessagePipe(requestCapacity, responseCapacity));
        return std::make_pair(
                new RequestEnd(pPipe->m_requests, pPipe->m_responses, pPipe,
                        serializeRequestWrites),
                new ResponseEnd(pPipe->m_responses, pPipe->m_requests, pPipe,
                        serializeResponseWrites));
    }

  private:
    TwoWayMessagePipe(int requestCapacity, int responseCapacity)
            : m_requests(requestCapacity),
              m_responses(responseCapacity) {
    }

    FIFO<RequestType> m_requests;
    FIFO<ResponseType> m_responses;
};
