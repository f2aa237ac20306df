// Writes the seed corpus of the fuzz targets:
//   fuzz-seed-corpus <corpus directory>
// fills <corpus directory>/fuzz_channel, fuzz_taskbodies and
// fuzz_reportbodies, replacing what they held. The files are committed; run
// this again when a message layout changes.

#include "BodyInput.h"

#include "messages/TaskCode.h"
#include "messages/TaskReport.h"
#include "model/ServerSide.h"
#include "server/ChannelFrame.h"
#include "support/MessageSamples.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>

#include <cstdio>

namespace {

// Counts that no body can hold: near the top of the unsigned range, and the
// largest that an int-sized reservation would still take.
const quint32 HostileCounts[] = {0xFFFFFFF0u, 0x7FFFFFF0u};

QByteArray bigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(value >> (24 - 8 * i));
    return bytes;
}

QString countName(quint32 count)
{
    return QString::number(count, 16);
}

// A damaged body: the fields in front as hex text, the count, then a few
// bytes of the elements it announces.
struct HostileBody {
    const char* name;
    quint8 taskCode;
    const char* before;
    const char* after;

    QByteArray body(quint32 count) const { return hex(before) + bigEndian(count) + hex(after); }
};

// One per container kind that a task body holds.
const HostileBody HostileTaskBodies[] = {
    {"CommandTask-bytearray", TaskCode::Command, "0000000B", "7278 | 00000000 | 0000"},
    {"EriTask-map", TaskCode::Eri, "0000000C | 0000 0000", "00 0001 0002 | 01"},
    {"InitializeTask-map", TaskCode::Initialize, "0000000F | 02 | 01", "05 3FF8000000000000"},
    {"LabTask-pairvector", TaskCode::Lab, "00000010 | 00000011", "00 01 02 21"},
    {"LabTask-vector", TaskCode::Lab, "00000010 | 00000011 | 00000000", "01 02 | 01 EF 03 1E"},
    {"SpTask-map", TaskCode::Sp, "00000014", "01 0003 0004"},
};

// One per container kind that a report body holds.
const HostileBody HostileReportBodies[] = {
    {"CancelReport-stringlist", TaskCode::Cancel, "0000001F", "00000002 0041"},
    {"ErrorReport-string", TaskCode::Error, "00000022 | 00000000", "0041 0042"},
    {"LabReport-floatvector", TaskCode::Lab, "00000026 | 00000000", "3FF0000000000000 | 00000004 004F 004B"},
    {"EriReport-uintvector", TaskCode::Eri, "00000021 | 00000000 | 02 | 0003 | 0001", "00000064 00000000"},
    {"EriReport-list", TaskCode::Eri, "00000021 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000",
     "00000001 3FF0000000000000"},
    {"EriReport-listinnervector", TaskCode::Eri,
     "00000021 | 00000000 | 02 | 0003 | 0001 | 00000000 00000000 | 00000002", "3FF0000000000000"},
    {"SpReport-map", TaskCode::Sp, "0000002A | 00000000 | 0003", "00 00000001 3FF0000000000000"},
    {"FindReport-map", TaskCode::Find, "00000023 | 00000000", "00000002 0041 01 0203"},
    {"SensorsReport-map", TaskCode::Sensors, "00000028 | 00000000", "00 00000001 00"},
    {"SensorsReport-set", TaskCode::Sensors, "00000028 | 00000000 | 00000001 | 00", "00 01"},
};

class CorpusWriter
{
public:
    explicit CorpusWriter(const QString& directory) : m_directory(directory) {}

    bool ok() const { return m_ok; }

    void startTarget(const QString& target)
    {
        QDir directory(m_directory.filePath(target));
        if (directory.exists()) {
            for (const QString& name : directory.entryList(QDir::Files))
                directory.remove(name);
        }
        if (!m_directory.mkpath(target)) {
            std::fprintf(stderr, "can not create %s\n", qPrintable(directory.path()));
            m_ok = false;
        }
        m_target = directory;
    }

    void write(const QString& name, const QByteArray& content)
    {
        QFile file(m_target.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
            std::fprintf(stderr, "can not write %s\n", qPrintable(file.fileName()));
            m_ok = false;
        }
    }

private:
    QDir m_directory;
    QDir m_target;
    bool m_ok = true;
};

const MessageSample* findSample(const QString& name)
{
    for (const MessageSample& sample : messageSamples()) {
        if (sample.name == name)
            return &sample;
    }
    return nullptr;
}

QVector<const MessageSample*> samplesEndingWith(const char* kind)
{
    QVector<const MessageSample*> samples;
    for (const MessageSample& sample : messageSamples()) {
        if (sample.name.endsWith(QLatin1String(kind)))
            samples.append(&sample);
    }
    return samples;
}

QByteArray filledBody(const QString& name)
{
    return findSample(name)->filled()->toByteArray();
}

// Channel input: control byte 0 (one chunk, no flood), then the stream.
QByteArray asIs(const QByteArray& stream)
{
    return QByteArray(1, '\0') + stream;
}

// A frame whose bytes are laid out by hand, for lengths that encode() would
// never write.
QByteArray rawFrame(const QByteArray& payloadLength, const QByteArray& payload, const QByteArray& digestPart)
{
    return payloadLength + payload + digestPart + bigEndian(31) + ServerSide::Property::Delimiter;
}

QByteArray digestField(const QByteArray& payload)
{
    return bigEndian(32) + QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
}

void writeChannelCorpus(CorpusWriter& writer)
{
    writer.startTarget(QStringLiteral("fuzz_channel"));
    const QByteArray& delimiter = ServerSide::Property::Delimiter;

    for (const MessageSample* sample : samplesEndingWith("Task")) {
        const auto task = sample->filled();
        writer.write(QStringLiteral("frame-") + sample->name, asIs(ChannelFrame::encode(task->code(), task->toByteArray())));
    }
    // Taken as code and body by the framed variant, so the hostile counts
    // reach the decoders past the digest.
    for (const HostileBody& hostile : HostileTaskBodies) {
        for (quint32 count : HostileCounts)
            writer.write(QStringLiteral("body-%1-%2").arg(QLatin1String(hostile.name), countName(count)),
                         asIs(char(hostile.taskCode) + hostile.body(count)));
    }

    const QByteArray find = ChannelFrame::encode(TaskCode::Find, filledBody(QStringLiteral("FindTask")));
    const QByteArray cancel = ChannelFrame::encode(TaskCode::Cancel, filledBody(QStringLiteral("CancelTask")));
    const int frameSize = find.size() - delimiter.size();

    writer.write(QStringLiteral("two-frames"), asIs(find + cancel));
    writer.write(QStringLiteral("truncated-no-delimiter"), asIs(find.left(40)));
    writer.write(QStringLiteral("truncated-payload"), asIs(find.left(8) + delimiter));
    writer.write(QStringLiteral("truncated-digest"), asIs(find.left(frameSize - 20) + delimiter + cancel));
    QByteArray badDigest = find;
    badDigest[frameSize - 10] = char(badDigest.at(frameSize - 10) ^ 0x01);
    writer.write(QStringLiteral("bad-digest"), asIs(badDigest + cancel));
    writer.write(QStringLiteral("code-error"), asIs(ChannelFrame::encode(TaskCode::Error, filledBody(QStringLiteral("CancelTask")))));
    writer.write(QStringLiteral("code-unknown"), asIs(ChannelFrame::encode(0x00, filledBody(QStringLiteral("CancelTask")))));
    writer.write(QStringLiteral("trailing-bytes"),
                 asIs(ChannelFrame::encode(TaskCode::Find, filledBody(QStringLiteral("FindTask")) + hex("FFFFFFF0 0102"))));

    writer.write(QStringLiteral("stray-delimiter"), asIs(delimiter));
    writer.write(QStringLiteral("stray-delimiters-then-frame"), asIs(delimiter + delimiter + find));
    writer.write(QStringLiteral("delimiter-in-body"),
                 asIs(ChannelFrame::encode(TaskCode::Command, hex("0000000B | 0000001F") + delimiter + hex("00000000 | 0000"))));
    writer.write(QStringLiteral("partial-delimiter-then-frame"), asIs(delimiter.left(20) + find));

    for (quint32 count : HostileCounts) {
        const QByteArray payload = char(TaskCode::Find) + bigEndian(5) + hex("0000000D 03");
        writer.write(QStringLiteral("payload-length-") + countName(count),
                     asIs(rawFrame(bigEndian(count), payload, digestField(payload))));
        writer.write(QStringLiteral("digest-length-") + countName(count),
                     asIs(rawFrame(bigEndian(quint32(payload.size())), payload, bigEndian(count) + QByteArray(8, '\x5A'))));
        const QByteArray longBody = char(TaskCode::Find) + bigEndian(count) + hex("0000000D 03");
        writer.write(QStringLiteral("body-length-") + countName(count),
                     asIs(rawFrame(bigEndian(quint32(longBody.size())), longBody, digestField(longBody))));
    }

    // Chunks: control 0x03 and three lengths; the frame arrives cut inside
    // its payload, right behind the delimiter's first byte and before its
    // last byte.
    const QByteArray cuts{"\x03", 1};
    writer.write(QStringLiteral("chunks-inside-delimiter"),
                 cuts + char(10) + char(frameSize - 10 + 1) + char(delimiter.size() - 2) + find + cancel);
    // Flood: control 0x80, filler 'S' and the gap below the bound. The first
    // delimiter begins in the flood; the second run crosses the bound, so all
    // but its last bytes are dropped.
    writer.write(QStringLiteral("flood-delimiter-across"), QByteArray("\x80S\xC8", 3) + delimiter.mid(1) + find);
    writer.write(QStringLiteral("flood-over-bound"), QByteArray("\x81", 1) + char(40) + 'S' + char(0) + find + find);
}

void writeBodyCorpus(CorpusWriter& writer, const QString& target, const char* kind, quint8 (*selector)(quint8),
                     const HostileBody* hostileBodies, int hostileCount, const char* emptyName, const char* trailingName)
{
    writer.startTarget(target);
    for (const MessageSample* sample : samplesEndingWith(kind)) {
        const auto message = sample->filled();
        writer.write(sample->name, char(selector(message->code())) + message->toByteArray());
    }
    for (int i = 0; i < hostileCount; ++i) {
        const HostileBody& hostile = hostileBodies[i];
        for (quint32 count : HostileCounts)
            writer.write(QStringLiteral("%1-%2").arg(QLatin1String(hostile.name), countName(count)),
                         char(selector(hostile.taskCode)) + hostile.body(count));
    }
    const auto empty = findSample(QLatin1String(emptyName))->blank();
    writer.write(QLatin1String(emptyName) + QStringLiteral("-empty"), QByteArray(1, char(selector(empty->code()))));
    const auto trailing = findSample(QLatin1String(trailingName))->filled();
    writer.write(QLatin1String(trailingName) + QStringLiteral("-trailing"),
                 char(selector(trailing->code())) + trailing->toByteArray() + hex("FFFFFFF0 0102"));
}

} // namespace

int main(int argc, char* argv[])
{
    // Sets are written in hash order; a fixed seed writes the same files on
    // every run.
    qSetGlobalQHashSeed(0);
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", qPrintable(arguments.value(0)));
        return 2;
    }
    CorpusWriter writer(arguments.at(1));
    writeChannelCorpus(writer);
    writeBodyCorpus(writer, QStringLiteral("fuzz_taskbodies"), "Task", BodyInput::taskSelector, HostileTaskBodies,
                    int(sizeof(HostileTaskBodies) / sizeof(HostileTaskBodies[0])), "EriTask", "LabTask");
    writeBodyCorpus(writer, QStringLiteral("fuzz_reportbodies"), "Report", BodyInput::reportSelector,
                    HostileReportBodies, int(sizeof(HostileReportBodies) / sizeof(HostileReportBodies[0])),
                    "SensorsReport", "EriReport");
    // An odd byte count: the string reads as empty and the next field is read
    // behind its count word.
    writer.write(QStringLiteral("ErrorReport-odd-string"),
                 char(BodyInput::reportSelector(TaskCode::Error)) + hex("00000022 | 00000001 00000003 | 00000004 0041 0042"));
    return writer.ok() ? 0 : 1;
}
