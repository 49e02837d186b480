#pragma once

// The members of the main control that the frame calls.

#include <QString>

class IMainControl {
public:
    virtual ~IMainControl() = default;

    // Stores the demo-mode flag; the pages adapt to it at once.
    virtual void setDemoMode(bool on) = 0;
    // Gives the main control the input focus.
    virtual void SetFocus() = 0;
    // Writes the trend curves beside a breaker project file (the ".trnd" file of that name).
    virtual void SaveTrend(const QString& name) = 0;
    // The trend file SaveTrend writes and LoadTrend reads beside a breaker project file.
    virtual QString TrendFileName(const QString& name) const = 0;
    // Reads the trend curves that belong to a breaker project file; nothing happens without one.
    virtual void LoadTrend(const QString& name) = 0;
    // Before a print or a save: where the comment page holds text typed and not applied, asks
    // whether to apply it first (Yes applies it, No leaves the record and the typed text as they
    // are). False when the user cancels: nothing is to be printed or saved then.
    virtual bool ApplyTypedCommentFirst() = 0;
};
