#pragma once

#include <QString>

// Texts of the selected language by (object name, number). The language-text object implements
// this; components receive it through their obKyrResText property.
class ITextLookup {
public:
    virtual ~ITextLookup() = default;
    virtual QString GetResourceText(const QString& objectName, int number) = 0;
};

// The local lookup every component uses: "?" while no text object is set.
inline QString lookupText(ITextLookup* texts, const QString& objectName, int number)
{
    return texts ? texts->GetResourceText(objectName, number) : QStringLiteral("?");
}
