#pragma once

// What a logging window needs of the window that owns the logs: the two log writers, the device
// header block a log file starts with, whether the link to the breaker runs, and being told when
// a log starts or stops (the owner feeds a log while it is active). The device window implements
// it.

#include <QString>

class LogCurrentFile;
class LogEventFile;

class ILogWindowHost {
public:
    virtual ~ILogWindowHost() = default;

    virtual LogEventFile& logEventFile() const = 0;
    virtual LogCurrentFile& logCurrentFile() const = 0;
    // The device header block of a log file, its fields parted by strSeperator.
    virtual QString GetHeaderText(const QString& strSeperator) const = 0;
    // True while the breaker's data layer runs its communication.
    virtual bool linkRunning() const = 0;
    // A log was started (true) or stopped (false).
    virtual void setEventProtocolIsActive(bool b) = 0;
    virtual void setCurrentProtocolIsActive(bool b) = 0;
};
