// Replays corpus files through a fuzz target without libFuzzer: each
// argument is a file or a folder whose files are fed, in name order, to
// LLVMFuzzerTestOneInput once. A crash or a sanitizer report ends the run.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool replayFile(const QString& filePath) {
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "replay: cannot read %s\n", qPrintable(filePath));
        return false;
    }
    const QByteArray bytes = file.readAll();
    // A copy of exactly the input's size, so that ASan sees any overread.
    const auto size = static_cast<size_t>(bytes.size());
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[size > 0 ? size : 1]);
    std::memcpy(exact.get(), bytes.constData(), size);
    LLVMFuzzerTestOneInput(exact.get(), size);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        QStringList files;
        if (QFileInfo(path).isDir()) {
            const QDir dir(path);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                files.append(dir.filePath(name));
            }
        } else {
            files.append(path);
        }
        for (const QString& file : files) {
            if (!replayFile(file)) {
                return 1;
            }
            ++replayed;
        }
    }
    if (replayed == 0) {
        std::fprintf(stderr, "replay: no corpus files\n");
        return 1;
    }
    std::printf("replay: %d inputs, no fault\n", replayed);
    return 0;
}
