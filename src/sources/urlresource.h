#pragma once

#include <QString>
#include <QUrl>

namespace tarvo {

// Something that lives at a URL, fixed at construction.
class UrlResource {
  public:
    virtual ~UrlResource() = default;

    const QUrl& getUrl() const {
        return m_url;
    }
    QString getUrlString() const {
        return m_url.toString();
    }
    // Empty for a URL that is not a local file.
    QString getLocalFileName() const {
        return m_url.toLocalFile();
    }

  protected:
    explicit UrlResource(QUrl url)
            : m_url(std::move(url)) {
    }

  private:
    QUrl m_url;
};

} // namespace tarvo
