#include "main_control/marvent.h"

#include "breaker_data/cdatalayer.h"
#include "main_control/breakerparampage.h"
#include "main_control/controltexts.h"
#include "main_control/datalayerbinding.h"
#include "main_control/diagnosispage.h"
#include "main_control/identificationpage.h"
#include "main_control/ixobreakerparampage.h"
#include "main_control/ixodownloadpage.h"
#include "main_control/ixomotorpage.h"
#include "main_control/ixopagesbasic.h"
#include "main_control/ixosettingspage.h"
#include "main_control/ixotypeselpage.h"
#include "main_control/livedatapage.h"
#include "main_control/main_controllog.h"
#include "main_control/paramcontrols.h"
#include "main_control/titlepages.h"
#include "main_control/tripcurvepage.h"
#include "main_control/trendpage.h"
#include "param_controls/tooltipclass.h"
#include "platform/clock.h"
#include "platform/messageservice.h"
#include "platform/shell.h"
#include "platform/twips.h"
#include "platform/vb.h"
#include "trend_chart/trendchart.h"

#include <QAction>
#include <QGroupBox>
#include <QHeaderView>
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

constexpr int kItemRowRole = Qt::UserRole;
constexpr int kRootPictureRole = Qt::UserRole + 1;

// Geometry in twips.
constexpr int kControlWidth = 10320;
constexpr int kControlHeight = 8130;
constexpr int kTreeLeft = 150;
constexpr int kTreeTop = 180;
constexpr int kTreeWidth = 2295;
constexpr int kTreeHeight = 7755;
constexpr int kFrameLeft = 2520;
constexpr int kFrameTop = 90;
constexpr int kFrameWidth = 7335;
constexpr int kFrameHeight = 7860;

QRect twipsRect(int x, int y, int w, int h)
{
    return QRect(twips::toPixels(x), twips::toPixels(y), twips::toPixels(w), twips::toPixels(h));
}

// Rows of the page table: caption text number, frame.
struct PageRowDef {
    int text;
    int16_t frame;
};
constexpr std::array<PageRowDef, 25> kPageRows{{
    {120, 0},  {121, 1},  {123, 3},  {125, 5},  {124, 4},  {597, 15}, {126, 6},  {598, 16}, {127, 7},
    {127, 8},  {127, 8},  {127, 8},  {127, 8},  {127, 8},  {127, 8},  {127, 8},  {127, 8},  {127, 8},
    {127, 8},  {128, 9},  {130, 10}, {131, 11}, {132, 12}, {129, 13}, {133, 14},
}};

// Tree items of each device mode: page-table row and level.
struct TreeItemDef {
    int16_t row;
    int level;
};
const std::vector<TreeItemDef> kBreakerTree{
    {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 2}, {5, 3}, {6, 2}, {7, 3}, {8, 1}, {9, 2}, {10, 2}, {11, 2},
    {12, 2}, {13, 2}, {14, 2}, {15, 2}, {16, 2}, {17, 2}, {18, 2},
};
const std::vector<TreeItemDef> kIxoTree{
    {20, 0}, {23, 1}, {2, 1}, {21, 1}, {24, 2}, {5, 3}, {19, 2}, {22, 1},
};

// Help context ids the frames start with.
constexpr std::array<int, Marvent::FrameCount> kFrameHelpIds{
    1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1008, 1026, 1021, 1022, 1025, 1027, 1024, 0, 1032};

// The trip-curve page's frame.
constexpr int kFrameCurvePage = 15;

// The root item shows its picture at the right of its text.
class RootPictureDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.data(kRootPictureRole).toInt() > 0 || index.data(Marvent::PictureRightRole).toBool())
            option->decorationPosition = QStyleOptionViewItem::Right;
    }
};

QIcon linkStatePicture(const QColor& fill)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(fill.darker(160), 1));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    return QIcon(pixmap);
}

} // namespace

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
    m_binding = std::make_unique<DataLayerBinding>(*this);
    m_ixoPages = std::make_unique<IxoPagesBasic>(*this);
    m_titlePages = std::make_unique<TitlePages>(*this);
    m_ixoSettings = std::make_unique<IxoSettingsPage>(*this);
    m_ixoMotor = std::make_unique<IxoMotorPage>(*this);
    m_ixoTypeSel = std::make_unique<IxoTypeSelPage>(*this);
    m_identPage = std::make_unique<IdentificationPage>(*this);
    m_diagPage = std::make_unique<DiagnosisPage>(*this);
    m_ixoLsParam = std::make_unique<IxoBreakerParamPage>(*this);
    m_ixoDownload = std::make_unique<IxoDownloadPage>(*this);
    m_liveData = std::make_unique<LiveDataPage>(*this);
    m_curvePage = std::make_unique<TripCurvePage>(*this);
    m_params = std::make_unique<ParamControls>(*this);
    m_paramPage = std::make_unique<BreakerParamPage>(*this);
    m_trendPage = std::make_unique<TrendPage>(*this);
    buildFrames();
    m_params->buildParamControls();
    m_paramPage->buildParamPage();
    m_liveData->buildLabelControls();
    m_identPage->buildIdentificationPages();
    m_liveData->buildMonitoringPages();
    m_ixoLsParam->buildIxoLsParamPage();
    m_trendPage->buildTrendPage();
    m_ixoSettings->buildIxoSettingsPage();
    m_ixoMotor->buildIxoMotorPage();
    m_ixoSettings->buildIxoFirmwarePage();
    m_ixoTypeSel->buildIxoTypeSelPage();
    bindPageTexts();
    UserControl_Initialize();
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
    m_ilConnStatus = {linkStatePicture(QColor(150, 150, 150)), linkStatePicture(QColor(240, 200, 0)),
                      linkStatePicture(QColor(0, 170, 0)), linkStatePicture(QColor(220, 0, 0))};

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("Tree_Kyr"));
    m_tree->setGeometry(twipsRect(kTreeLeft, kTreeTop, kTreeWidth, kTreeHeight));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setItemDelegate(new RootPictureDelegate(m_tree));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        const int index = m_treeItems.indexOf(current);
        if (index >= 0)
            Tree_Kyr_CaretChange(index);
    });
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) { Tree_Kyr_ItemClick(pos); });

    m_mnuContext = new QMenu(this);
    m_mnuContext->setObjectName(QStringLiteral("mnuContext"));
    m_mnuContextHelp = m_mnuContext->addAction(QString());
    m_mnuContextHelp->setObjectName(QStringLiteral("mnuContextHelp"));
    m_mnuContext->setDefaultAction(m_mnuContextHelp);
    connect(m_mnuContextHelp, &QAction::triggered, this, [this] { mnuContextHelp_Click(); });

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setContext(Qt::WidgetWithChildrenShortcut);
    connect(help, &QShortcut::activated, this, [this] { openContextHelp(); });

    for (int i = 0; i < FrameCount; ++i) {
        auto* frame = new QGroupBox(this);
        frame->setObjectName(QStringLiteral("fr_Kyr_%1").arg(i));
        frame->setGeometry(twipsRect(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight));
        m_frames[i] = frame;
    }

    // Title pages and type labels.
    m_titlePages->buildTitlePages();

    m_frameHelpIds = kFrameHelpIds;
    for (int i = 0; i < FrameCount; ++i)
        setFrameHelpContextID(i, m_frameHelpIds[i]);
}

void Marvent::UserControl_Initialize()
{
    guarded(QStringLiteral("Initialize"), [&] {
        m_bInitializing = true;
        m_binding->m_lOnlineTick = 0;
        trace(QStringLiteral("UserControl_Initialize()-Methode"));
        m_bIxoDataReceived = false;
        m_bIxoDataLoaded = false;
        m_diagPage->m_bMainDiagCleared = true;
        m_iLanguage = 1;
        m_params->m_strLastBaugruppe.clear();
        m_bTagsPacked = false;
        m_liveData->m_iPhaseTextBase = 250;
        FillTreeInputArray();
        m_iLinkState = {Offline, Offline};
        m_iLastFrame = -1;
        HideAllPages();
        m_lWidth = width();
        m_lHeight = height();
        m_params->m_strParamName = {QStringLiteral("Ii"),  QStringLiteral("Isd"),  QStringLiteral("Idn"),
                                    QStringLiteral("Ir"),  QStringLiteral("Tsd"),  QStringLiteral("Tvdn"),
                                    QStringLiteral("Tr"),  QStringLiteral("I2T")};
        // The descriptor table first; the current and lamp controls of the live-data page next; then
        // every parameter control from the table.
        m_params->Init_ctlDefaultSettings();
        m_liveData->Init_ctlKyrStromSettings(QStringLiteral("% Ir"), 407);
        m_liveData->Init_LEDBarAkt();
        m_liveData->Init_LEDBarDiag();
        m_params->InitPelmora();
        m_bFirstShow = true;
        m_bBlockChanged.fill(false);
        m_binding->m_lSerialNr = -1;
        m_bInitializing = false;
        m_ixoMotor->m_iLastMotorFunction = -1;
        m_ixoMotor->m_iLastSwitchElement = -1;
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
        for (const auto& c : std::as_const(m_binding->m_dataLayerIxoConnections))
            disconnect(c);
        m_binding->m_dataLayerIxoConnections.clear();
        m_obDataLayerIxo = nullptr;
    });
}

// ---------------------------------------------------------------------------------------------
// Page table and tree

void Marvent::FillTreeInputArray()
{
    guarded(QStringLiteral("FillTreeInputArray"), [&] {
        for (int row = 0; row < int(kPageRows.size()); ++row) {
            PageEntryType& entry = m_PageTable[row];
            entry.Caption = controltexts::GetText(kPageRows[row].text);
            if (row >= 9 && row <= 18)
                entry.Caption += QStringLiteral(" ") + vb::Format(row - 8, QStringLiteral("00"));
            entry.FrameIndex = kPageRows[row].frame;
            entry.SubIndex = (row >= 9 && row <= 18) ? int16_t(row - 9) : int16_t(255);
        }
    });
}

void Marvent::UpdateUserControl()
{
    guarded(QStringLiteral("UpdateUserControl"), [&] {
        trace(QStringLiteral("UpdateUserControl()-Methode"));
        FillTreeInputArray();
        m_lWidth = width();
        m_lHeight = height();
        if (m_iDevice == DeviceBreaker || m_iDevice == DeviceIxo) {
            m_iTreeMode = m_iDevice;
            SetTreeState();
        }
    });
}

void Marvent::SetTreeState()
{
    guarded(QStringLiteral("SetTreeState"), [&] {
        trace(QStringLiteral("SetTreeState()-Methode"));
        {
            // Rebuilding moves the caret; the page is shown once the tree stands.
            const QSignalBlocker block(m_tree);
            m_tree->clear();
            m_treeItems.clear();
            if (m_iTreeMode == DeviceBreaker || m_iTreeMode == DeviceIxo) {
                const auto& items = m_iTreeMode == DeviceBreaker ? kBreakerTree : kIxoTree;
                QList<QTreeWidgetItem*> lastOfLevel;
                for (const TreeItemDef& def : items) {
                    QTreeWidgetItem* item = nullptr;
                    if (def.level == 0 || lastOfLevel.size() < def.level) {
                        item = new QTreeWidgetItem(m_tree);
                    } else {
                        item = new QTreeWidgetItem(lastOfLevel[def.level - 1]);
                    }
                    item->setText(0, m_PageTable[def.row].Caption);
                    item->setData(0, kItemRowRole, int(def.row));
                    lastOfLevel.resize(def.level);
                    lastOfLevel.append(item);
                    m_treeItems.append(item);
                }
                QFont bold = font();
                bold.setBold(true);
                m_treeItems[0]->setFont(0, bold);
                m_tree->expandAll();
                m_tree->setCurrentItem(m_treeItems[0]);
            }
        }
        fitTreeWidth();
        // The root is the selected item now; what reads the selected item must agree with the page.
        m_iAktItem = 0;
        int16_t item = 0;
        ShowPage(item);
        // The root shows the link state of the mode's own data layer.
        const LinkState state = m_iLinkState[m_iTreeMode == DeviceIxo ? 1 : 0];
        setRootPicture(state == ComError ? 4 : int(state) + 1);
        m_diagPage->SetDiagHook();
    });
}

void Marvent::updateTreeTexts()
{
    guarded(QStringLiteral("updateTreeTexts"), [&] {
        for (QTreeWidgetItem* item : std::as_const(m_treeItems)) {
            const int row = item->data(0, kItemRowRole).toInt();
            if (row >= 0 && row < int(kPageRows.size()))
                item->setText(0, m_PageTable[row].Caption);
        }
        fitTreeWidth();
    });
}

void Marvent::fitTreeWidth()
{
    guarded(QStringLiteral("fitTreeWidth"), [&] {
        // Room for each item: its indentation, its text in its own font with the margins the
        // style gives it, and a picture at its right (the root's link state and the marks of the
        // diagnosis records come and go with the data, so every item keeps room for one).
        const int textMargin = 2 * (m_tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tree) + 1);
        const int pictureRoom = m_tree->iconSize().width() + textMargin;
        int widest = 0;
        for (QTreeWidgetItem* item : std::as_const(m_treeItems)) {
            int depth = m_tree->rootIsDecorated() ? 1 : 0;
            for (QTreeWidgetItem* p = item->parent(); p; p = p->parent())
                ++depth;
            const QFontMetrics metrics(item->font(0));
            widest = std::max(widest, depth * m_tree->indentation() + metrics.horizontalAdvance(item->text(0)) + textMargin + pictureRoom);
        }
        int rowsHeight = 0;
        for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
            rowsHeight += m_tree->sizeHintForIndex(m_tree->indexFromItem(*it)).height();
        const QRect own = twipsRect(kTreeLeft, kTreeTop, kTreeWidth, kTreeHeight);
        int needed = widest + 2 * m_tree->frameWidth();
        if (rowsHeight > own.height() - 2 * m_tree->frameWidth())
            needed += m_tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_tree);
        const int extra = std::max(0, needed - own.width());

        m_tree->setGeometry(own.adjusted(0, 0, extra, 0));
        for (QGroupBox* frame : m_frames)
            frame->setGeometry(twipsRect(kFrameLeft, kFrameTop, kFrameWidth, kFrameHeight).translated(extra, 0));
        const QSize size(twips::toPixels(kControlWidth) + extra, twips::toPixels(kControlHeight));
        if (m_lWidth > 0)
            m_lWidth = size.width();
        if (this->size() != size)
            resize(size.width(), m_lHeight > 0 ? m_lHeight : size.height());
    });
}

int Marvent::rowOfItem(int item) const
{
    if (item < 0 || item >= m_treeItems.size())
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    const int row = m_treeItems[item]->data(0, kItemRowRole).toInt();
    if (row < 0 || row >= PageRows)
        throw vb::VbError::standard(vb::ErrSubscriptOutOfRange);
    return row;
}

void Marvent::ShowPage(int16_t& item)
{
    guarded(QStringLiteral("ShowPage"), [&] {
        trace(QStringLiteral("ShowPage()-Methode Index:") + QString::number(item));
        const int row = rowOfItem(item);
        const int frame = m_PageTable[row].FrameIndex;
        // A page whose controls are made on first showing.
        if (frame == kFrameCurvePage)
            m_curvePage->ensureBuilt();
        qint64 t = 0;
        MeasureCallTime(1, t, QString());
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
            m_ixoPages->UpdatePageMotorstarter();
            name = QStringLiteral("UpdatePageMotorstarter");
            break;
        case 23:
            m_ixoPages->UpdatePageTypSelect();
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
        MeasureCallTime(2, t, name);
        m_trendPage->m_Trend1->setRulerWindow(row == 7);
        m_frames[frame]->setTitle(m_PageTable[row].Caption);
        if (m_iLastFrame >= 0)
            m_frames[m_iLastFrame]->setVisible(false);
        m_treeHelpId = m_frameHelpIds[frame];
        m_tree->setProperty("HelpContextID", m_treeHelpId);
        m_frames[frame]->setVisible(true);
        m_iLastFrame = int16_t(frame);
    });
}

void Marvent::HideAllPages()
{
    for (QGroupBox* frame : m_frames)
        frame->setVisible(false);
}

void Marvent::selectTreeItem(int index)
{
    if (index < 0 || index >= m_treeItems.size())
        return;
    // The caller shows the page itself.
    const QSignalBlocker block(m_tree);
    m_tree->setCurrentItem(m_treeItems[index]);
}

void Marvent::setRootPicture(int n)
{
    if (m_treeItems.isEmpty() || n < 1 || n > 4)
        return;
    m_treeItems[0]->setData(0, kRootPictureRole, n);
    m_treeItems[0]->setIcon(0, m_ilConnStatus[n - 1]);
}

int Marvent::rootPicture() const
{
    return m_treeItems.isEmpty() ? 0 : m_treeItems[0]->data(0, kRootPictureRole).toInt();
}

void Marvent::Tree_Kyr_CaretChange(int index)
{
    guarded(QStringLiteral("Tree_Kyr_CaretChange"), [&] {
        trace(QStringLiteral("Tree_Kyr_CaretChange()-Methode Index:") + QString::number(index));
        m_iAktItem = int16_t(index);
        ShowPage(m_iAktItem);
    });
}

void Marvent::Tree_Kyr_ItemClick(const QPoint& pos)
{
    guarded(QStringLiteral("Tree_Kyr_ItemClick"), [&] {
        QTreeWidgetItem* item = m_tree->itemAt(pos);
        if (!item)
            return;
        // Only a click on the item's text opens the menu.
        const QRect cell = m_tree->visualItemRect(item);
        int textLeft = cell.left();
        if (!item->icon(0).isNull() && item->data(0, kRootPictureRole).toInt() == 0)
            textLeft += m_tree->iconSize().width() + 4;
        const int textWidth = QFontMetrics(item->font(0)).horizontalAdvance(item->text(0)) + 8;
        if (pos.x() < textLeft || pos.x() > textLeft + textWidth)
            return;
        m_mnuContext->popup(m_tree->viewport()->mapToGlobal(pos));
    });
}

void Marvent::mnuContextHelp_Click()
{
    guarded(QStringLiteral("mnuContextHelp_Click"), [&] { openContextHelp(); });
}

void Marvent::openContextHelp()
{
    const QString file = HelpFile();
    if (file.isEmpty())
        return;
    QUrl url = QUrl::fromLocalFile(file);
    url.setFragment(QString::number(m_treeHelpId));
    const int result = shell::openDocument(url.toString());
    if (result <= 32)
        qCWarning(lcMainControl) << "help file" << file << "not opened, result" << result;
}

// ---------------------------------------------------------------------------------------------
// Help context ids

void Marvent::setFrameHelpContextID(int frame, int id)
{
    m_frameHelpIds[frame] = id;
    m_frames[frame]->setProperty("HelpContextID", id);
}

int Marvent::frameHelpContextID(int frame) const
{
    return m_frameHelpIds[frame];
}

int Marvent::treeHelpContextID() const
{
    return m_treeHelpId;
}

void Marvent::Set_HelpContextIDs()
{
    setFrameHelpContextID(m_PageTable[0].FrameIndex, m_bDemoMode ? 1035 : 1001);
    setFrameHelpContextID(m_PageTable[20].FrameIndex, m_bDemoMode ? 1038 : 1021);
    setFrameHelpContextID(m_PageTable[22].FrameIndex, m_bDemoMode ? 1039 : 1025);
    const int row = rowOfItem(m_iAktItem);
    m_treeHelpId = m_frameHelpIds[m_PageTable[row].FrameIndex];
    m_tree->setProperty("HelpContextID", m_treeHelpId);
}

// ---------------------------------------------------------------------------------------------
// Tracing and errors

void Marvent::MeasureCallTime(int mode, qint64& t, const QString& name)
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
    } catch (const vb::VbError& e) {
        MessageService::instance().showError(procedure, e.number(), e.description(), e.line() >= 0 ? e.line() : line);
    } catch (const std::exception& e) {
        MessageService::instance().showError(procedure, 51, QString::fromLocal8Bit(e.what()), line);
    }
}

// ---------------------------------------------------------------------------------------------
// Page routines that only trace.

void Marvent::pageRoutine(const char* name)
{
    trace(QString::fromLatin1(name) + QStringLiteral("()-Methode"));
}

void Marvent::SetFocus()
{
    setFocus();
}

