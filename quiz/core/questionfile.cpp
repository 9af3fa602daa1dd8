/*
 * Reads the question file through a 64 KiB buffer. fill() refills the buffer only once every byte
 * in it has been consumed. atEnd() looks at the next unread byte for a Ctrl-Z, and readRawLine()
 * gathers bytes across refills up to the next LF. Once m_ended is set, no further read is tried
 * until close() clears it.
 */
#include "questionfile.h"

#include "codec.h"
#include "messages.h"

namespace cb::quiz {

namespace {
constexpr qint64 kChunk = 64 * 1024;
constexpr char kCtrlZ = 26;
} // namespace

bool QuestionFile::open(const QString& path, QString* error)
{
    // Clears the buffer and the end flag, so a file opened again starts with no bytes left from
    // the last one.
    close();
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = msg::withDetails(msg::text(msg::Id::FileCannotOpen).arg(path), m_file.errorString());
        return false;
    }
    return true;
}

void QuestionFile::close()
{
    m_file.close();
    m_buffer.clear();
    m_pos = 0;
    m_ended = false;
}

bool QuestionFile::fill()
{
    if (m_pos < m_buffer.size())
        return true;
    if (!m_file.isOpen() || m_ended)
        return false;
    m_buffer = m_file.read(kChunk);
    m_pos = 0;
    // A read error ends the file like its physical end.
    if (m_buffer.isEmpty()) {
        m_ended = true;
        return false;
    }
    return true;
}

bool QuestionFile::atEnd()
{
    if (m_ended || !fill())
        return true;
    // Only the byte at the read position is checked, so a Ctrl-Z inside a line is kept as text.
    if (m_buffer.at(m_pos) == kCtrlZ) {
        m_ended = true;
        return true;
    }
    return false;
}

QString QuestionFile::readLine()
{
    return codec::decode(readRawLine());
}

QByteArray QuestionFile::readRawLine()
{
    if (atEnd())
        return {};
    QByteArray line;
    while (fill()) {
        const qsizetype lf = m_buffer.indexOf('\n', m_pos);
        if (lf < 0) {
            line.append(m_buffer.constData() + m_pos, m_buffer.size() - m_pos);
            m_pos = m_buffer.size();
            continue;
        }
        line.append(m_buffer.constData() + m_pos, lf - m_pos);
        m_pos = lf + 1;
        break;
    }
    // Removes every CR in the line, not only the one before LF.
    line.removeIf([](char c) { return c == '\r'; });
    return line;
}

QuestionBlock QuestionFile::readBlock()
{
    QuestionBlock block;
    block.title = readLine();
    block.extra = readLine();
    for (QString& choice : block.choices)
        choice = readLine();
    block.key = readLine();
    return block;
}

} // namespace cb::quiz
