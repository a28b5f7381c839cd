// Runs a fuzz target without libFuzzer: every file of the seed corpus, then a fixed
// number of deterministic mutations of them (same seed, same inputs, every run), so
// that the test build exercises the target under its sanitizers in a few seconds.
//
//   fuzz_xxx_standalone CORPUS_FOLDER_OR_FILE... [--mutations N] [--seed S] [--shard K/M]
//
// With --shard K/M (1 <= K <= M) a run takes the seeds and mutations whose
// number is K modulo M: M such runs side by side test exactly the inputs of one.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

// Fragments that reach deeper into property-list readers than random bytes do.
const char *const tokens[] = {
    "<dict>", "</dict>", "<array>", "</array>", "<key>", "</key>", "<string>", "</string>", "<integer>",
    "</integer>", "<real>", "</real>", "<date>", "</date>", "<data>", "</data>", "<true/>", "<false/>",
    "<plist version=\"1.0\">", "</plist>", "<!--", "-->", "<![CDATA[", "]]>", "&amp;", "&#x1F600;", "&#xD83D;",
    "&#", ";", "<?xml version=\"1.0\"?>", "<!DOCTYPE plist [", "]>", "nan", "-infinity", "0x", "18446744073709551616",
    "-9223372036854775809", "9999-12-31T23:59:59Z", "\r\n", "bplist00", "\xA1\x00", "\xD1\x01\x02", "\x4F\x13",
    "\x14\x00\x00\x00\x00\x00\x00\x00\x00", "\x33", "\x5F\x10", "\x6F\x10", "\x80\x01", "$archiver", "NSKeyedArchiver",
    "CF$UID", "$class", "$classname", "NS.objects", "NS.keys", "NSRGB", "NSColorSpace",
};

class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : m_rng(seed) {}

    QByteArray mutate(const QByteArray &input, const std::vector<QByteArray> &corpus)
    {
        QByteArray out = input;
        const int steps = 1 + int(next(4));
        for (int i = 0; i < steps; ++i)
            step(out, corpus);
        if (out.size() > 1 << 20)
            out.truncate(1 << 20);
        return out;
    }

private:
    std::uint64_t next(std::uint64_t bound) { return bound ? m_rng() % bound : 0; }

    void step(QByteArray &s, const std::vector<QByteArray> &corpus)
    {
        const qsizetype n = s.size();
        const qsizetype at = qsizetype(next(std::uint64_t(n) + 1));
        switch (next(9)) {
        case 0:  // flip a bit
            if (n)
                s[at % n] = char(s[at % n] ^ (1 << next(8)));
            break;
        case 1:  // replace a byte
            if (n)
                s[at % n] = char(next(256));
            break;
        case 2:  // insert bytes
            s.insert(at, QByteArray(qsizetype(1 + next(4)), char(next(256))));
            break;
        case 3:  // delete a range
            if (n)
                s.remove(at % n, qsizetype(1 + next(std::min<std::uint64_t>(std::uint64_t(n), 64))));
            break;
        case 4:  // duplicate a range
            if (n) {
                const qsizetype from = qsizetype(next(std::uint64_t(n)));
                const qsizetype len = qsizetype(1 + next(std::uint64_t(std::min<qsizetype>(n - from, 256))));
                s.insert(at, s.mid(from, len));
            }
            break;
        case 5:  // truncate
            s.truncate(at);
            break;
        case 6:  // insert a token
        case 7: {
            const char *t = tokens[next(sizeof tokens / sizeof *tokens)];
            s.insert(at, QByteArray(t, qsizetype(std::strlen(t))));
            break;
        }
        case 8: {  // splice in part of another input
            const QByteArray &other = corpus[size_t(next(corpus.size()))];
            if (!other.isEmpty()) {
                const qsizetype from = qsizetype(next(std::uint64_t(other.size())));
                s.insert(at, other.mid(from, qsizetype(1 + next(512))));
            }
            break;
        }
        }
    }

    std::mt19937_64 m_rng;
};

// The input under test, saved when the target aborts so that the failure can be replayed.
// Shards running side by side each keep their own.
const QByteArray *g_current = nullptr;
char g_failureFile[64] = "fuzz-failure-input";

void saveCurrentInput(int sig)
{
    if (g_current) {
        if (FILE *f = std::fopen(g_failureFile, "wb")) {
            std::fwrite(g_current->constData(), 1, size_t(g_current->size()), f);
            std::fclose(f);
            std::fprintf(stderr, "the failing input is in ./%s\n", g_failureFile);
        }
    }
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void run(const QByteArray &input)
{
    g_current = &input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(input.constData()), std::size_t(input.size()));
}

}  // namespace

int main(int argc, char **argv)
{
    long mutations = 20000;
    std::uint64_t seed = 20240601;
    long shard = 0, shards = 1;
    std::vector<QByteArray> corpus;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--mutations" && i + 1 < argc) {
            mutations = std::atol(argv[++i]);
            continue;
        }
        if (arg == "--seed" && i + 1 < argc) {
            seed = std::strtoull(argv[++i], nullptr, 10);
            continue;
        }
        if (arg == "--shard" && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%ld/%ld", &shard, &shards) != 2 || shards < 1 || shard < 1 || shard > shards) {
                std::fprintf(stderr, "--shard wants K/M with 1 <= K <= M\n");
                return 2;
            }
            std::snprintf(g_failureFile, sizeof g_failureFile, "fuzz-failure-input-%ldof%ld", shard, shards);
            --shard;
            continue;
        }
        const QString path = QString::fromLocal8Bit(arg);
        QStringList files;
        if (QFileInfo(path).isDir()) {
            for (const QString &name : QDir(path).entryList(QDir::Files, QDir::Name))
                files << QDir(path).filePath(name);
        } else {
            files << path;
        }
        for (const QString &file : files) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
                return 2;
            }
            corpus.push_back(f.readAll());
        }
    }
    std::signal(SIGABRT, saveCurrentInput);
    std::signal(SIGSEGV, saveCurrentInput);
    if (corpus.empty()) {
        std::fprintf(stderr, "no seed inputs\n");
        return 2;
    }
    long seedsRun = 0, mutationsRun = 0;
    for (size_t i = 0; i < corpus.size(); ++i) {
        if (long(i) % shards == shard) {
            run(corpus[i]);
            ++seedsRun;
        }
    }
    // Every mutation is made, in every shard, so that each one is the same input as in a single run.
    Mutator mutator(seed);
    for (long i = 0; i < mutations; ++i) {
        const QByteArray &base = corpus[size_t(i) % corpus.size()];
        const QByteArray input = mutator.mutate(base, corpus);
        if (i % shards == shard) {
            run(input);
            ++mutationsRun;
        }
    }
    std::printf("%ld seed inputs and %ld mutations ran clean\n", seedsRun, mutationsRun);
    return 0;
}
