#pragma once

// What the event and the current log writer share: the file settings, the start/stop window, and
// the run of files (numbering, header and headline, line limit, the stop after a refused write).
// A writer builds its headline and its lines; this class decides which file they go to.

#include "log_writers/logfile.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

class ITextLookup;

namespace logwriters {

class LogWriter {
public:
    LogWriter(const LogWriter&) = delete;
    LogWriter& operator=(const LogWriter&) = delete;

    void Deactivate();
    int32_t IsActive() const { return m_active ? 1 : 0; }
    QString GetFileName() const;
    // -1 while active and either recording without a window or inside the window; else 0.
    int16_t IsRecording() const { return (m_active && (m_direct || m_inWindow)) ? -1 : 0; }

    // The language texts for the message of a failed write; "?" while none is set.
    ITextLookup* obKyrResText() const { return m_texts; }
    void setobKyrResText(ITextLookup* texts) { m_texts = texts; }

protected:
    // title: the title of the message of a failed write; logName: how warnings name the log.
    LogWriter(const char* title, const char* logName, const QString& nameTemplate, int32_t maxLines);
    virtual ~LogWriter();

    // Starts a run at now: lines and files are counted from the first again, the window is closed.
    // False when the writer is already active.
    bool startRun(const LocalTime& now);
    // Opens the first file of a run: -1 when it opened, else 0 (the writer stays active).
    int32_t openFirstFile() { return OpenNewFile() ? -1 : 0; }

    // One tick of a writer with a start/stop window: at the start second the window opens
    // (opened() is called first, then each window after the first writes into a new file); at the
    // stop second closing() is called and the file is closed, so the next window's file takes the
    // next number. Whether the tick records.
    template <typename Opened, typename Closing>
    bool windowTick(const LocalTime& now, Opened opened, Closing closing)
    {
        if (!m_inWindow) {
            if (m_start.matches(now.dateTime())) {
                opened();
                m_inWindow = true;
                // The first window writes into the file the run began with.
                if (m_windowsStarted > 0)
                    OpenNewFile();
                ++m_windowsStarted;
            }
        } else if (m_stop.matches(now.dateTime())) {
            closing();
            m_inWindow = false;
            // The next window's file takes the next number (OpenNewFile raises it).
            m_file.close();
        }
        return m_inWindow && m_active;
    }

    // Closes the present file and starts the next with its header and headline. False when no
    // file opened, or when it refused its first lines (the log has stopped then).
    bool OpenNewFile();
    // Writes the next line, made by line(), as one write. At the line limit the next file begins
    // first; when it does not open the log stops. Nothing is written while no file is open.
    void writeLine(const LocalTime& now)
    {
        if (startLine())
            putLine(line(now));
    }
    // The two halves of writeLine, for a writer that makes its line without the virtual call:
    // startLine counts the line and begins the next file at the limit, and answers whether a
    // line is to be written; putLine writes it.
    bool startLine()
    {
        if (!m_file.isOpen())
            return false;
        ++m_lineNumber;
        ++m_linesInFile;
        if (m_maxLines > 0 && m_linesInFile > m_maxLines) [[unlikely]]
            return nextFileAtLimit();
        return true;
    }
    void putLine(std::string_view bytes)
    {
        if (!m_file.write(bytes)) [[unlikely]]
            failWrite();
    }

    virtual void appendHeadline(std::string& out) const = 0;
    // The next line, ending in CR LF, held by the writer until the next call.
    virtual std::string_view line(const LocalTime& now) = 0;

    // Run state, with the settings every line reads, together.
    bool m_active = false;
    bool m_inWindow = false;
    int m_windowsStarted = 0;  // windows begun since the run started
    int m_fileNumber = 0;
    int64_t m_linesInFile = 0;
    int64_t m_lineNumber = 0;
    qint64 m_storedDay = 0;  // Julian day
    LogFile m_file;
    mutable LocalClock m_clock;  // local time of every line
    int32_t m_maxLines;
    bool m_dateSplit = false;
    bool m_direct = true;  // records while active, with no start/stop window
    Separator m_separator;

    // Settings.
    QString m_path;
    QString m_nameTemplate;
    bool m_header = false;
    QString m_headerText;
    QString m_comment;
    bool m_headline = true;
    WindowEdge m_start;
    WindowEdge m_stop;
    QString m_dateFormat = QStringLiteral("%Y-%m-%d");
    QString m_timeFormat = QStringLiteral("%H:%M:%S");
    ITextLookup* m_texts = nullptr;

    TimeCell m_dateCell, m_timeCell;  // the event log's (the current log keeps its stamp in its line)

private:
    // Stops the log after the file refused a write and tells the user.
    void failWrite();
    // startLine at the line limit: the next file begins (the line is its first); false when it
    // did not open (the log has stopped then).
    bool nextFileAtLimit();

    const char* m_title;
    const char* m_logName;
};

} // namespace logwriters
