#pragma once

// What every page of the main control may use of the control that hosts it, and nothing more: the
// data layers and their device databases, the device mode, language and switches, the page
// frames, showing a page, and the one error and trace routine. The services only some parts need
// come to those parts alone (pageservices.h): the descriptor table, the text pass and the tree's
// marks. What a page announces to pages it was not made with, or to the host, it announces on the
// context's page events (pageevents.h).
//
// The control implements the context and hands it to every page it makes.

#include "breaker_data/protocolblocks.h"
#include "interfaces/sharedtypes.h"
#include "main_control/pagerow.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <cstdint>
#include <functional>

class CDataLayer;
class IDeviceLookup;
class IIxoDataLayer;
class IxoRecord;
class PageEvents;
class QGroupBox;
class QWidget;

namespace pages {

// The device modes of the control.
constexpr int16_t DeviceBreaker = 1;
constexpr int16_t DeviceIxo = 2;
// Descriptor rows: 0 Ii, 1 Isd, 2 Idn, 3 Ir (currents), 4 Tsd, 5 Tvdn, 6 Tr (times).
constexpr int ParamRows = 7;

} // namespace pages

class PageContext {
public:
    // --- Data layers ---
    virtual CDataLayer* dataLayer() const = 0;
    virtual IIxoDataLayer* dataLayerIxo() const = 0;
    // The device database of the breaker data layer, of the Ixo data layer; error 91 without one.
    virtual IDeviceLookup& kyrInfo() const = 0;
    virtual IDeviceLookup& ixoKyrInfo() const = 0;
    // The control's Ixo record with the breaker type chosen for the Ixo device and its rules
    // (ixorecord.h).
    virtual IxoRecord& ixoRecord() const = 0;

    // --- Mode, language and switches ---
    virtual int16_t device() const = 0;
    virtual int16_t language() const = 0;
    virtual bool demoMode() const = 0;
    virtual bool debugMode() const = 0;
    // True while the control sets itself up or changes its language: refreshes that would
    // take the pages' half-made state for the user's wait until it ends.
    virtual bool initializing() const = 0;
    // The last link state of the breaker (0) or the Ixo (1) data layer.
    virtual LinkState linkState(int layer) const = 0;
    // Whether protocol block `block` (0..kBlockCount-1) changed with the breaker data now shown.
    virtual bool blockChanged(int block) const = 0;

    // --- Pages ---
    // The page-table row of the page shown.
    virtual PageRow currentPage() const = 0;
    // Selects the tree item of `row` and shows its page; nothing when the tree of the present
    // device mode has no item for it.
    virtual void showPage(PageRow row) = 0;
    // The frame `row`'s page shows in.
    virtual QGroupBox* frame(PageRow row) const = 0;
    // Every page frame, in the order of their indices (the spare one among them).
    virtual QList<QGroupBox*> pageFrames() const = 0;
    // The control's own widget: its font, its window (the parent of the pages' dialogs).
    virtual QWidget* controlWidget() const = 0;
    // The announcements between the pages and to the host.
    virtual PageEvents& events() const = 0;
    // Before a print: text typed on the comment page and not applied is applied or left out as
    // the user answers; false when the user cancels the print.
    virtual bool typedCommentSettled() = 0;

    // --- Errors and tracing ---
    // Runs fn; a fault shows the standard error box titled with the procedure's name, its number
    // as vb::errorReport gives it (the line as the error or the procedure gives it), and ends the
    // procedure.
    virtual void guarded(const QString& procedure, const std::function<void()>& fn, int line = 0) = 0;
    // The same for a procedure that counts its lines: the box names the line it had reached
    // (`line`, which fn advances).
    void guardedAt(const QString& procedure, const int& line, const std::function<void()>& fn);
    // Raises the control's trace event with text while its debug mode is on.
    virtual void trace(const QString& text) = 0;
    // Traces "<name>()-Methode".
    void traceRoutine(const char* name) { trace(QString::fromLatin1(name) + QStringLiteral("()-Methode")); }
    // Mode 1 starts a measurement in t; mode 2 traces how long the call `name` took since.
    virtual void measureCallTime(int mode, qint64& t, const QString& name) = 0;

protected:
    ~PageContext() = default;
};
