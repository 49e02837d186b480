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
#include "main_control/ixorecordcoordinator.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/livedatapage.h"
#include "main_control/main_controllog.h"
#include "main_control/pagetexts.h"
#include "main_control/pagetree.h"
#include "main_control/paramcontrols.h"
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

// Help context ids the frames start with.
constexpr std::array<int, Marvent::FrameCount> kFrameHelpIds{
    1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1008, 1026, 1021, 1022, 1025, 1027, 1024, 0, 1032};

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
    m_pageTree->onItemChosen = [this](int16_t item) {
        m_iAktItem = item;
        ShowPage(m_iAktItem);
    };
    m_pageTree->onSizeNeeded = [this](const QSize& size) {
        if (m_lWidth > 0)
            m_lWidth = size.width();
        if (this->size() != size)
            resize(size.width(), m_lHeight > 0 ? m_lHeight : size.height());
    };
    m_pageTree->helpFile = [this] { return HelpFile(); };
    m_texts = std::make_unique<PageTexts>(*this, context());
    m_titlePages = std::make_unique<TitlePages>(context());
    m_ixoSettings = std::make_unique<IxoSettingsPage>(context());
    m_ixoMotor = std::make_unique<IxoMotorPage>(context());
    m_ixoTypeSel = std::make_unique<IxoTypeSelPage>(context());
    m_identPage = std::make_unique<IdentificationPage>(context(), *m_titlePages);
    m_ixoLsParam = std::make_unique<IxoBreakerParamPage>(context());
    m_ixoRecord = std::make_unique<IxoRecordCoordinator>(context(), *m_ixoSettings, *m_ixoMotor, *m_ixoTypeSel, *m_ixoLsParam);
    m_liveData = std::make_unique<LiveDataPage>(context(), *m_identPage);
    m_diagPage = std::make_unique<DiagnosisPage>(context(), *m_liveData);
    m_curvePage = std::make_unique<TripCurvePage>(context(), *m_ixoLsParam);
    m_trendPage = std::make_unique<TrendPage>(context());
    m_paramPage = std::make_unique<BreakerParamPage>(context(), *m_trendPage, *m_curvePage);
    m_params = std::make_unique<ParamControls>(
        context(), ParamControls::Pages{*m_liveData, *m_diagPage, *m_paramPage, *m_ixoLsParam, *m_trendPage});
    m_texts->dependsOfRow = [this](const KyrParamValControl* row) { return m_params->dependsOfRow(row); };
    m_texts->afterPass = [this] {
        m_ixoLsParam->layoutLegends();
        m_paramPage->layoutLegends();
        m_trendPage->layoutButtons();
    };
    m_binding = std::make_unique<DataLayerBinding>(
        context(), DataLayerBinding::Parts{*m_pageTree, *m_titlePages, *m_identPage, *m_diagPage, *m_liveData, *m_params,
                                           *m_paramPage, *m_curvePage, *m_trendPage, *m_ixoSettings, *m_ixoTypeSel,
                                           *m_ixoRecord});
    m_binding->linkStateChanged = [this](int layer, LinkState state) { m_iLinkState[layer] = state; };
    m_binding->ensureIxoPages = [this] { ensureIxoPages(); };
    buildFrames();
    m_liveData->buildLabelControls();
    m_diagPage->buildValueRows();
    m_curvePage->buildValueRows();
    m_params->setValueRows(m_liveData->valueRows(), m_diagPage->valueRows(), m_curvePage->valueRows());
    m_liveData->setCurveRows(&m_curvePage->valueRows());
    m_liveData->setWarningTextsHandler(
        [this](int16_t loadWarnText, int16_t lampTips) { m_diagPage->setWarningTexts(loadWarnText, lampTips); });
    m_identPage->buildIdentificationPages();
    m_liveData->buildMonitoringPages();
    m_diagPage->buildDiagnosisPages();
    m_trendPage->buildTrendPage();
    connectIxoPages();
    connectBreakerParamPage();
    UserControl_Initialize();
}

void Marvent::connectIxoPages()
{
    // The type selection owns the chosen type; the pages that read it keep what it announces.
    connect(m_ixoTypeSel.get(), &IxoTypeSelPage::typeChoiceChanged, this, [this](const IxoTypeChoice& choice) {
        m_identPage->setIxoType(choice);
        m_ixoLsParam->setIxoType(choice);
        m_ixoMotor->setIxoType(choice);
        m_curvePage->setIxoType(choice);
    });
    // The type labels at the head of the Ixo pages.
    connect(m_ixoTypeSel.get(), &IxoTypeSelPage::typeLabelChanged, this,
            [this](const QString& caption, bool visible) { m_titlePages->showIxoType(caption, visible); });
    // The trip-curve page's value rows follow the Ixo sliders.
    connect(m_ixoLsParam.get(), &IxoBreakerParamPage::curveRowShown, this, [this](int16_t row, bool visible) {
        ValueRows& rows = m_curvePage->valueRows();
        if (row == kRowI2t) {
            rows.i2tFrame()->setVisible(visible);
        } else {
            rows.setRowShown(row, visible);
            rows.row(row)->Show_Unit(visible);
        }
    });
    connect(m_ixoLsParam.get(), &IxoBreakerParamPage::curveIiReference, this,
            [this](const QString& depends) { m_curvePage->valueRows().row(kRowIi)->Set_Labels(QStringLiteral("Ii"), depends); });
    // The record shown on the Ixo pages comes with its comment.
    connect(m_ixoRecord.get(), &IxoRecordCoordinator::commentDue, this, [this] { m_identPage->UpdatePageComment(); });
}

void Marvent::connectBreakerParamPage()
{
    // The settings the parameter page's refresh shows go to the value rows of the live-data and
    // trip-curve pages and to their I2t boxes.
    connect(m_paramPage.get(), &BreakerParamPage::settingShown, this,
            [this](int row, const QString& value, const QString& amperes, bool unitShown) {
                for (ValueRows* rows : {&m_liveData->valueRows(), &m_curvePage->valueRows()}) {
                    rows->row(row)->Set_Value(value, amperes);
                    rows->row(row)->Show_Unit(unitShown);
                }
            });
    connect(m_paramPage.get(), &BreakerParamPage::i2tShown, this, [this](bool on) {
        for (ValueRows* rows : {&m_liveData->valueRows(), &m_curvePage->valueRows()})
            rows->i2tBox()->setChecked(on);
    });
    connect(m_paramPage.get(), &BreakerParamPage::i2tOffered, this, [this](bool offered) {
        for (ValueRows* rows : {&m_liveData->valueRows(), &m_diagPage->valueRows(), &m_curvePage->valueRows()})
            rows->setI2tShown(offered);
    });
}

void Marvent::ensureIxoPages()
{
    if (m_ixoLsParam->isBuilt())
        return;
    const QList<QWidget*> before = findChildren<QWidget*>();
    m_ixoLsParam->build();
    m_ixoSettings->build();
    m_ixoMotor->build();
    m_ixoSettings->buildFirmwarePage();
    m_ixoTypeSel->build();
    // The set-up the control gave the pages it had when it was made and first shown.
    m_ixoLsParam->initSliders();
    if (!m_bFirstShow)
        m_ixoLsParam->initSliderPositions();
    m_texts->applyToNewControls(this, before);
    if (m_texts->passDone())
        m_ixoLsParam->layoutLegends();
}

Marvent::~Marvent()
{
    UserControl_Terminate();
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

    // Title pages and type labels.
    m_titlePages->buildTitlePages();

    m_pageTree->setFrameHelpIds(kFrameHelpIds);
}

void Marvent::UserControl_Initialize()
{
    guarded(QStringLiteral("Initialize"), [&] {
        m_bInitializing = true;
        m_binding->reset();
        trace(QStringLiteral("UserControl_Initialize()-Methode"));
        m_ixoRecord->resetState();
        m_diagPage->reset();
        m_iLanguage = 1;
        m_params->reset();
        m_texts->reset();
        m_liveData->resetPhaseTexts();
        m_pageTree->FillTreeInputArray();
        m_iLinkState = {Offline, Offline};
        m_iLastFrame = -1;
        HideAllPages();
        m_lWidth = width();
        m_lHeight = height();
        // The descriptor table first; the current and lamp controls of the live-data page next; then
        // every parameter control from the table.
        m_params->Init_ctlDefaultSettings();
        m_liveData->Init_ctlKyrStromSettings(QStringLiteral("% Ir"), 407);
        m_liveData->Init_LEDBarAkt();
        m_diagPage->Init_LEDBarDiag();
        m_params->InitPelmora();
        m_bFirstShow = true;
        m_bInitializing = false;
        m_ixoMotor->resetState();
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
        m_paramPage->InitPageParam();
        m_ixoLsParam->InitPageIxoLSParam();
        m_diagPage->HeadLineText();
        m_trendPage->InitPageTrends(true);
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
            m_iTreeMode = m_iDevice;
            rebuildTree();
        }
    });
}

void Marvent::ShowPage(int16_t& item)
{
    guarded(QStringLiteral("ShowPage"), [&] {
        trace(QStringLiteral("ShowPage()-Methode Index:") + QString::number(item));
        const int row = m_pageTree->rowOfItem(item);
        const int frame = m_pageTree->pageEntry(row).FrameIndex;
        // A page whose controls are made on first showing.
        if (frame == kFrameCurve)
            m_curvePage->ensureBuilt();
        else if (frame == kFrameParamPage)
            m_paramPage->ensureBuilt();
        qint64 t = 0;
        measureCallTime(1, t, QString());
        QString name;
        switch (row) {
        case 2:
            m_identPage->UpdatePageComment();
            name = QStringLiteral("UpdatePageComment");
            break;
        case 3:
        case 6:
            m_liveData->UpdatePageActData(true);
            name = QStringLiteral("UpdatePageActData");
            break;
        case 4:
            m_paramPage->UpdatePageParam();
            name = QStringLiteral("UpdatePageParam");
            break;
        case 5:
            if (m_iDevice == DeviceBreaker)
                m_paramPage->UpdatePageParam();
            m_curvePage->UpdatePageKennlinie();
            name = QStringLiteral("UpdatePageParam, UpdatePageKennlinie");
            break;
        case 8:
            m_diagPage->UpdateMainDiag();
            name = QStringLiteral("UpdateMainDiag");
            break;
        case 19:
            ensureIxoPages();
            m_ixoMotor->UpdatePageMotorstarter();
            name = QStringLiteral("UpdatePageMotorstarter");
            break;
        case 23:
            ensureIxoPages();
            m_ixoTypeSel->UpdatePageTypSelect();
            name = QStringLiteral("UpdatePageTypSelect");
            break;
        case 24:
            m_ixoLsParam->UpdatePageIxoLsParam();
            name = QStringLiteral("UpdatePageIxoLsParam");
            break;
        default:
            if (row >= 9 && row <= 18) {
                m_diagPage->UpdatePageDiag();
                name = QStringLiteral("UpdatePageDiag");
            }
            break;
        }
        measureCallTime(2, t, name);
        m_trendPage->setRulerWindow(row == 7);
        m_frames[frame]->setTitle(m_pageTree->pageEntry(row).Caption);
        if (m_iLastFrame >= 0)
            m_frames[m_iLastFrame]->setVisible(false);
        m_pageTree->showFrameHelp(frame);
        m_frames[frame]->setVisible(true);
        m_iLastFrame = int16_t(frame);
    });
}

void Marvent::rebuildTree()
{
    m_pageTree->SetTreeState(m_iTreeMode);
    m_diagPage->SetDiagHook();
}

void Marvent::showItem(int16_t item)
{
    m_iAktItem = item;
    m_pageTree->selectTreeItem(item);
    ShowPage(m_iAktItem);
}

bool Marvent::blockChanged(int block) const
{
    return m_binding->blockChanged(block);
}

void Marvent::refreshValues()
{
    m_binding->WerteAnzeigen(m_iAktItem);
}

void Marvent::markTreeItem(int item, bool marked, const QIcon& picture)
{
    m_pageTree->setItemMark(item, marked, picture);
}

int16_t Marvent::pageSubIndex(int item) const
{
    if (item < 0 || item >= PageRows)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    return m_pageTree->pageEntry(item).SubIndex;
}

void Marvent::reloadTooltips()
{
    m_texts->LoadTooltipDeluxeControls();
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

