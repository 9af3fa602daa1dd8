#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace cb::quiz {

// One question of the question file: seven lines.
struct QuestionBlock
{
    QString title;      // line 1, names the picture ("Сурак №7")
    QString extra;      // line 2
    QString choices[4]; // lines 3 to 6, choices A to D
    QString key;        // line 7, "1" to "5" for A to E
};

// The question file test.txt: Windows-1251 text read one seven-line block at a time.
// A line ends at CR LF or a bare LF; a CR that is not followed by LF is dropped. A Ctrl-Z at
// the start of a line ends the file. Lines missing at the end read as empty text. The file stays
// open from open() until close() or destruction.
class QuestionFile
{
public:
    QuestionFile() = default;
    QuestionFile(const QuestionFile&) = delete;
    QuestionFile& operator=(const QuestionFile&) = delete;

    bool open(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

    // True when no byte is left to read or a Ctrl-Z starts the next line. A file that is not open
    // is at its end.
    bool atEnd();
    // The next line without its terminator; empty text at the end of the file.
    QString readLine();
    // The same line as the bytes stored, not yet decoded.
    QByteArray readRawLine();
    // The next seven lines.
    QuestionBlock readBlock();

private:
    // Makes at least one unread byte available; false at the physical end of the file.
    bool fill();

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_ended = false;
};

} // namespace cb::quiz
