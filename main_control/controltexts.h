#pragma once

// The text lookup of the main-control library: one text object for every control of the library.
// Lookups answer "?" while no text object is set.
//
// A control is bound to its texts by their numbers, kept as properties of the control; the control's
// text pass applies them in the present language.

#include <QRect>
#include <QString>

class ITextLookup;
class QWidget;

namespace controltexts {

// Text `number` of the section "KyrIxoControl".
QString GetText(int number);
// Text `number` of any section.
QString GetResText2(const QString& objectName, int number);
ITextLookup* Get_ResTextObject();
void Set_ResTextObject(ITextLookup* object);

// The properties that keep a control's caption and tooltip text numbers.
inline constexpr const char* kCaptionIdProperty = "captionTextId";
inline constexpr const char* kToolTipIdProperty = "toolTipTextId";

// Binds a control to its caption and tooltip text numbers (0: none); kept as properties of
// the control, so a pass can run any number of times, also after a failed one.
void bindTexts(QWidget* w, int caption, int toolTip);
// A new control of type W on parent, named, placed and bound to its texts.
template <class W>
W* placeBound(QWidget* parent, const QString& name, QRect r, int caption, int toolTip)
{
    auto* w = new W(parent);
    if constexpr (requires { w->setTextFormat(Qt::PlainText); })
        w->setTextFormat(Qt::PlainText);
    w->setObjectName(name);
    w->setGeometry(r);
    bindTexts(w, caption, toolTip);
    return w;
}

} // namespace controltexts
