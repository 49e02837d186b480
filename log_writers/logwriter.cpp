/*
 * Runs the shared file lifecycle for the log writers. startRun resets the run counters.
 * OpenNewFile builds the header and headline and asks LogFile for the next numbered file.
 * startLine and nextFileAtLimit move to the next file at the line limit. A refused write or a
 * failed rollover ends the run through Deactivate, which is the only way the writer leaves the
 * active state. failWrite reads the file's name and error before Deactivate closes the file.
 */
#include "log_writers/logwriter.h"

#include "log_writers/log_writerslog.h"

namespace logwriters {

LogWriter::LogWriter(const char* title, const char* logName, const QString& nameTemplate, int32_t maxLines)
    : m_maxLines(maxLines), m_nameTemplate(nameTemplate), m_title(title), m_logName(logName)
{
}

LogWriter::~LogWriter() = default;

void LogWriter::Deactivate()
{
    // A second call finds the writer inactive and changes nothing.
    if (!m_active)
        return;
    m_active = false;
    m_inWindow = false;
    m_file.close();
}

QString LogWriter::GetFileName() const
{
    return BuildFileName(m_path, m_nameTemplate, m_fileNumber, m_clock.now().dateTime());
}

bool LogWriter::startRun(const LocalTime& now)
{
    // Refusing a restart keeps the running file and its counters untouched.
    if (m_active)
        return false;
    m_active = true;
    m_inWindow = false;
    m_windowsStarted = 0;
    m_fileNumber = 0;
    m_linesInFile = 0;
    m_lineNumber = 0;
    m_storedDay = now.day();
    return true;
}

bool LogWriter::OpenNewFile()
{
    // This is reset before the open; nextFileAtLimit then sets it to 1, because the line that hit
    // the limit becomes the new file's first.
    m_linesInFile = 0;
    std::string top;
    if (m_header)
        appendHeaderLines(top, m_headerText, m_comment);
    if (m_headline)
        appendHeadline(top);
    switch (m_file.startNext(m_path, m_nameTemplate, m_fileNumber, m_clock.now().dateTime(), top)) {
    case LogFile::Start::Started:
        return true;
    case LogFile::Start::FirstLinesRefused:
        // Only refused first lines stop the log; a file that is not created returns false while
        // the writer stays active.
        failWrite();
        return false;
    case LogFile::Start::NotCreated:
        break;
    }
    return false;
}

bool LogWriter::nextFileAtLimit()
{
    if (!OpenNewFile()) {
        // failWrite inside OpenNewFile may already have deactivated the writer; this check keeps a
        // second warning away.
        if (m_active) {
            qCWarning(lcLogWriters) << m_logName << "stopped: the next file after the line limit did not open";
            Deactivate();
        }
        return false;
    }
    m_linesInFile = 1;
    return true;
}

void LogWriter::failWrite()
{
    const QString name = m_file.name();
    const int error = m_file.error();
    qCWarning(lcLogWriters) << m_logName << "stopped: writing" << name << "failed";
    Deactivate();
    reportWriteFailure(m_texts, QString::fromLatin1(m_title), name, error);
}

} // namespace logwriters
