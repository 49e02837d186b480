#pragma once

// What a page announces to pages it was not made with, and to the control's host. A page emits on
// the events its context gives it (PageContext::events); a page that follows an announcement
// connects to it itself when it is made. No page knows another by name for these, and the control
// passes on to its host only the announcements that are the host's. (A part made with some pages,
// as the Ixo record coordinator is with the Ixo pages, connects to their own signals.)
//
// Everything runs on the user-interface thread: an announcement reaches its listeners, in the
// order the pages were made, before emit returns.

#include "interfaces/sharedtypes.h"
#include "main_control/pagecontext.h"
#include "main_control/paramtypes.h"

#include <QObject>
#include <QString>
#include <cstdint>

struct CurrentReference;  // lamppanel.h

class PageEvents : public QObject {
    Q_OBJECT
signals:
    // --- Breaker mode, to the other pages ---
    // The identification shows breaker type `type` (present: a breaker is identified); the type
    // labels at the head of the breaker pages and the trend page follow it.
    void breakerTypeShown(const QString& type, bool present);
    // The live-data page cleared its device values: the identification clears its own.
    void deviceValuesCleared();
    // The live-data page worked out the breaker's current reference; the record page's lamps and
    // phase texts follow it.
    void currentReferenceChanged(const CurrentReference& reference);

    // --- Ixo mode, to the other pages ---
    // The type labels at the head of the Ixo pages.
    void ixoTypeLabelChanged(const QString& caption, bool visible);
    // The Ixo page of breaker parameters shows or hides the slider of descriptor row `row`
    // (ParamRow::I2t: its I2t box): the trip-curve page's value row follows it.
    void ixoCurveRowShown(ParamRow row, bool visible);
    // The reference of Ii for the chosen type, for the trip-curve page's Ii row.
    void ixoIiReference(const QString& depends);
    // The record shown on the Ixo pages comes with its comment: the comment page shows it again.
    void ixoCommentDue();

    // --- To the host (the control raises them as its own events) ---
    void pageSelect(Betriebsart mode, int16_t page);
    void paramUpdate();
    void trendsDisplay(bool active);
    void fwUpdate(FWUpdateMode mode);
    // A diagnosis read ended: the values of the page shown are shown again.
    void valuesDue();
};
