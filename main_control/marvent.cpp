#include "main_control/marvent.h"
#include "main_control/pageframes.h"

#include "breaker_data/cdatalayer.h"
#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/datalayerbinding.h"
#include "main_control/diagnosispage.h"
#include "main_control/identificationpage.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixorecord.h"
#include "main_control/ixorecordcoordinator.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/livedatapage.h"
#include "main_control/main_controllog.h"
#include "main_control/pageevents.h"
#include "main_control/pagetexts.h"
#include "main_control/pagetree.h"
#include "main_control/paramdescriptors.h"
#include "main_control/titlepages.h"
#include "main_control/trendpage.h"
#include "main_control/tripcurvepage.h"
#include "main_control/valuerows.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/tooltipclass.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/shell.h"
#include "platform/twips.h"
#include "platform/twipsrect.h"
#include "platform/vb.h"
#include "trend_chart/trendchart.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>
#include <QTreeWidget>
#include <QUrl>

namespace {

// Controls alive in this process. The library's text object is the host's; it is forgotten when
// the last control goes, so a later control never reaches a text object its host has freed.
int& liveControls()
{
    static int count = 0;
    return count;
}
} // namespace

Marvent::Marvent(QWidget* parent) : QWidget(parent)
{
    ++liveControls();
    setObjectName(QStringLiteral("KyrControl"));
    resize(twips::toPixels(kControlWidth), twips::toPixels(kControlHeight));
    m_pageTree = std::make_unique<PageTree>(*this, context());
    connect(m_pageTree.get(), &PageTree::itemChosen, this, [this](TreeItem item) {
        m_iAktItem = item;
        ShowPage(item);
    });
    connect(m_pageTree.get(), &PageTree::sizeNeeded, this, [this](const QSize& size) {
        if (m_lWidth > 0)
            m_lWidth = size.width();
        if (this->size() != size)
            resize(size.width(), m_lHeight > 0 ? m_lHeight : size.height());
    });
    m_descriptors = std::make_unique<ParamDescriptors>();
    m_texts = std::make_unique<PageTexts>(*this, context(), *m_descriptors);
    m_events = std::make_unique<PageEvents>();
    m_ixoRecord = std::make_unique<IxoRecord>();
    // The pages, one entry each, which takes the page's frames. They are made in the order of
    // every walk, first to last: within a step the pages follow this order, and the steps rely on
    // it (the pages a page is made with come before it). The pages that follow another's
    // announcement hear it in this order too.
    // The language pass needs the identification first; a cycle's changed blocks refresh it.
    addPage<IdentificationPage>(context());
    // A new link clears the live values before anything else; changed settings reach the
    // live-data rows, then the parameter page, then the trip curve.
    addPage<LiveDataPage>(context(), *m_texts, *m_descriptors);
    addPage<BreakerParamPage>(context(), *m_descriptors, *m_texts);
    // The diagnosis overview's language texts after the breaker pages'; a new link clears the
    // diagnosis after the settings and before the type labels.
    addPage<DiagnosisPage>(context(), *m_pageTree, *m_descriptors);
    addPage<TitlePages>(context());
    // A loaded Ixo project's type is chosen before the record is shown and the curve drawn; the
    // type selection's texts come before the Ixo record's steps.
    auto* typeSel = addPage<IxoTypeSelPage>(context());
    auto* ixoSettings = addPage<IxoSettingsPage>(context());
    auto* ixoBreaker = addPage<IxoBreakerParamPage>(context(), *m_descriptors, *m_ixoRecord);
    auto* motor = addPage<IxoMotorPage>(context());
    addPage<IxoRecordCoordinator>(context(), *m_ixoRecord, *ixoSettings, *motor, *typeSel, *ixoBreaker);
    // The trip curve after every page it draws from; the trends last.
    addPage<TripCurvePage>(context(), *m_descriptors, *m_texts, *m_ixoRecord);
    addPage<TrendPage>(context());
    connect(m_texts.get(), &PageTexts::passFinished, this, [this] {
        for (ControlPage* page : m_walk.pages())
            page->afterTextPass();
    });
    m_binding = std::make_unique<DataLayerBinding>(context(), *m_descriptors, m_walk);
    connect(m_binding.get(), &DataLayerBinding::linkStateChanged, this, [this](int layer, LinkState state) {
        m_iLinkState[size_t(layer)] = state;
        m_pageTree->showLinkState(state);
    });
    connect(m_binding.get(), &DataLayerBinding::ixoPagesNeeded, this, [this] { ensureIxoPages(); });
    buildFrames();
    for (ControlPage* page : m_walk.pages())
        page->makeWidgets();
    // The pages' announcements that are the host's are the control's events; a diagnosis read
    // that ended shows the values again.
    connect(m_events.get(), &PageEvents::pageSelect, this, &Marvent::PageSelect);
    connect(m_events.get(), &PageEvents::paramUpdate, this, &Marvent::ParamUpdate);
    connect(m_events.get(), &PageEvents::valuesDue, this, [this] { m_binding->WerteAnzeigen(currentPage()); });
    connect(m_events.get(), &PageEvents::trendsDisplay, this, &Marvent::OnTrendsDisplay);
    connect(m_events.get(), &PageEvents::fwUpdate, this, &Marvent::OnFWUpdate);
    UserControl_Initialize();
}

void Marvent::ensureIxoPages()
{
    if (m_bIxoPagesMade)
        return;
    m_bIxoPagesMade = true;
    const QList<QWidget*> before = findChildren<QWidget*>();
    for (ControlPage* page : m_walk.pages())
        page->makeModeWidgets(DeviceIxo, !m_bFirstShow);
    // The texts of the present language, and what their lengths lay out, as a pass gave them.
    m_texts->applyToNewControls(this, before);
    if (m_texts->passDone()) {
        for (ControlPage* page : m_walk.pages())
            page->afterTextPass();
    }
}

Marvent::~Marvent()
{
    UserControl_Terminate();
    // The pages go the last made first: each before the pages it was made with.
    while (!m_pages.empty())
        m_pages.pop_back();
    if (--liveControls() == 0)
        controltexts::Set_ResTextObject(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Instance start and end

void Marvent::buildFrames()
{
    m_pageTree->buildTree();

    for (int i = 0; i < FrameCount; ++i) {
        auto* frame = new QGroupBox(this);
        frame->setObjectName(QStringLiteral("fr_Kyr_%1").arg(i));
        frame->setGeometry(twips::rect(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight));
        m_frames[i] = frame;
    }

    m_pageTree->setStartHelpIds();
}

void Marvent::UserControl_Initialize()
{
    guarded(QStringLiteral("Initialize"), [&] {
        m_bInitializing = true;
        m_binding->reset();
        trace(QStringLiteral("UserControl_Initialize()-Methode"));
        m_iLanguage = 1;
        m_texts->reset();
        m_pageTree->FillTreeInputArray();
        m_iLinkState = {Offline, Offline};
        m_iLastFrame = -1;
        HideAllPages();
        m_lWidth = width();
        m_lHeight = height();
        // The descriptor table takes its start rows ahead of the pages, which label their
        // controls from it.
        m_descriptors->reset();
        for (ControlPage* page : m_walk.pages())
            page->reset();
        m_bFirstShow = true;
        m_bInitializing = false;
    });
}

void Marvent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UserControl_Show();
}

void Marvent::UserControl_Show()
{
    if (!m_bFirstShow)
        return;
    guarded(QStringLiteral("UserControl_Show"), [&] {
        for (ControlPage* page : m_walk.pages())
            page->firstShown();
        m_bFirstShow = false;
    });
}

void Marvent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_lWidth <= 0 || m_lHeight <= 0)
        return;
    // The control keeps its size whatever the container asks.
    if (event->size() != QSize(m_lWidth, m_lHeight))
        resize(m_lWidth, m_lHeight);
}

void Marvent::UserControl_Terminate()
{
    guarded(QStringLiteral("UserControl_Terminate"), [&] {
        trace(QStringLiteral("UserControl_Terminate()-Methode"));
        setpDataLayer(nullptr);
        m_binding->unbindDataLayerIxo();
        m_obDataLayerIxo = nullptr;
    });
}

// ---------------------------------------------------------------------------------------------
// Page table and tree

void Marvent::UpdateUserControl()
{
    guarded(QStringLiteral("UpdateUserControl"), [&] {
        trace(QStringLiteral("UpdateUserControl()-Methode"));
        m_pageTree->FillTreeInputArray();
        m_lWidth = width();
        m_lHeight = height();
        if (m_iDevice == DeviceBreaker || m_iDevice == DeviceIxo) {
            rebuildTree(m_iDevice);
        }
    });
}

void Marvent::ShowPage(TreeItem item)
{
    guarded(QStringLiteral("ShowPage"), [&] {
        trace(QStringLiteral("ShowPage()-Methode Index:") + QString::number(int(item)));
        const PageRow row = m_pageTree->rowOfItem(item);
        const int frame = m_pageTree->pageEntry(row).FrameIndex;
        ControlPage* page = m_pageOfFrame[size_t(frame)];
        if (!page)
            throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
        // The Ixo pages are made together when Ixo mode first needs them; some breaker pages make
        // their controls when first shown.
        if (m_iDevice == DeviceIxo)
            ensureIxoPages();
        page->ensureBuilt();
        qint64 t = 0;
        measureCallTime(1, t, QString());
        const QString name = page->shown(row);
        measureCallTime(2, t, name);
        for (ControlPage* other : m_walk.pages()) {
            if (other != page)
                other->hidden();
        }
        m_frames[frame]->setTitle(m_pageTree->pageEntry(row).Caption);
        if (m_iLastFrame >= 0)
            m_frames[m_iLastFrame]->setVisible(false);
        m_pageTree->showFrameHelp(frame);
        m_frames[frame]->setVisible(true);
        m_iLastFrame = int16_t(frame);
    });
}

int16_t Marvent::treeMode() const
{
    return m_pageTree->treeMode();
}

void Marvent::rebuildTree(int16_t mode)
{
    m_pageTree->SetTreeState(mode);
    page<DiagnosisPage>()->SetDiagHook();
}

PageRow Marvent::currentPage() const
{
    // Before the tree of a device mode stands: its root, the breaker's title page.
    if (int(m_iAktItem) >= m_pageTree->itemCount())
        return PageRow::BreakerTitle;
    return m_pageTree->rowOfItem(m_iAktItem);
}

void Marvent::showPage(PageRow row)
{
    const std::optional<TreeItem> item = m_pageTree->itemOfRow(row);
    if (!item)
        return;
    m_iAktItem = *item;
    m_pageTree->selectTreeItem(*item);
    ShowPage(*item);
}

bool Marvent::blockChanged(int block) const
{
    return m_binding->blockChanged(block);
}

void Marvent::HideAllPages()
{
    for (QGroupBox* frame : m_frames)
        frame->setVisible(false);
}

pelmora::ToolTipClass* Marvent::toolTipObject() const
{
    return m_texts->toolTipObject();
}

// ---------------------------------------------------------------------------------------------
// Tracing and errors

void Marvent::measureCallTime(int mode, qint64& t, const QString& name)
{
    if (mode == 1) {
        t = Clock::instance().tickCount();
    } else if (mode == 2) {
        t = Clock::instance().tickCount() - t;
        trace(QStringLiteral("Aufruf '") + name + QStringLiteral("' dauert ") + QString::number(t) +
              QStringLiteral(" ms"));
    }
}

void Marvent::trace(const QString& text)
{
    if (m_bDebugMode)
        emit DebugPrint(text);
}

void Marvent::guarded(const QString& procedure, const std::function<void()>& fn, int line)
{
    try {
        fn();
    } catch (const std::exception& e) {
        const vb::ErrorReport report = vb::errorReport(e);
        MessageService::instance().showError(procedure, report.number, report.description,
                                             report.line >= 0 ? report.line : line);
    }
}

// ---------------------------------------------------------------------------------------------
// Page routines that only trace.

void Marvent::SetFocus()
{
    setFocus();
}

