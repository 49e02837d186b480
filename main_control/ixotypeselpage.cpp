// The Ixo breaker type selection: four filters (frame size, standard, poles, application) narrow
// the device database's types; "Set", a double click or Enter takes the selected type over. The
// chosen type lives in the page context, which the other pages read, and in the Ixo data layer's
// identification record, which the project files keep. A summary of seven lines describes the
// chosen type; the earth-fault module box says whether the breaker carries one.

#include "main_control/ixotypeselpage.h"
#include "interfaces/breakersetting.h"

#include "breaker_data/cdatalayer.h"
#include "interfaces/devicelookup.h"
#include "interfaces/ixodatalayer.h"
#include "main_control/controltexts.h"
#include "main_control/main_controllog.h"
#include "main_control/pageevents.h"
#include "main_control/pageframes.h"
#include "platform/vb.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// The name kept as the chosen type while no type is chosen. fillTypeList never lists a device of
// this name, so the user cannot pick it as a real type.
const QString kUnknown = QStringLiteral("unknown");

// Enter in the type list takes the selected type over.
class EnterFilter : public QObject {
public:
    // The filter is a child of the object it is given, so it is deleted together with that object.
    // The callback runs on both Return and keypad Enter.
    EnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), m_onEnter(std::move(onEnter)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                m_onEnter();
                // Returning true consumes the key, so the list does not act on Enter itself. Every
                // other event goes on to the base class.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEnter;
};

} // namespace

IxoTypeSelPage::IxoTypeSelPage(PageContext& ctx) : m_ctx(ctx) {}

// The choice is read from the record on each call and the page keeps no copy of it. A change made
// by another page is therefore seen at once.
const IxoTypeChoice& IxoTypeSelPage::choice() const
{
    return m_ctx.ixoRecord().type();
}

void IxoTypeSelPage::setChoice(const IxoTypeChoice& t)
{
    // The whole choice is written back in one call. changeType reads the choice, edits a copy and
    // passes the copy in here.
    m_ctx.ixoRecord().setType(t);
}

void IxoTypeSelPage::build()
{
    // The widget pointers stay null until this runs. Callers must build the page before any
    // routine that touches the widgets; MitIdnModul is the only routine that checks for null.
    QWidget* f = m_ctx.frame(PageRow::IxoTypeSelection);
    // Each helper creates the child widget, sets its object name and geometry, and binds its
    // caption and tooltip text ids through controltexts.
    auto group = [](QWidget* parent, const QString& name, QRect r, int caption, int tip) {
        auto* g = new QGroupBox(parent);
        g->setObjectName(name);
        g->setGeometry(r);
        controltexts::bindTexts(g, caption, tip);
        return g;
    };
    auto option = [](QWidget* parent, const QString& name, QRect r, int caption, int tip) {
        auto* o = new QRadioButton(parent);
        o->setObjectName(name);
        o->setGeometry(r);
        controltexts::bindTexts(o, caption, tip);
        return o;
    };

    QGroupBox* frFilter = group(f, QStringLiteral("frFilter"), QRect(8, 24, 473, 176), 1, 480);
    QGroupBox* grpEB = group(frFilter, QStringLiteral("frEinsatzbereich"), QRect(8, 18, 206, 150), 270, 484);
    // Caption text ids for the six function buttons. Buttons 0 and 2 get id 0 because their text
    // is set directly further down.
    const std::array<int, 6> ebCaptions{0, 105, 0, 104, 134, 106};
    for (int i = 0; i < 6; ++i) {
        m_optEinsatzbereich[i] =
            option(grpEB, QStringLiteral("optEinsatzbereich_%1").arg(i), QRect(8, 20 + 21 * i, 192, 20), ebCaptions[i], 484);
        // The handler acts only for the button that turns on. The previous button of the exclusive
        // group also emits toggled as it turns off, and that signal is ignored. Button i becomes
        // function filter i+1.
        connect(m_optEinsatzbereich[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optEinsatzbereich_Click(i);
        });
    }
    // The two plain function codes need no words.
    m_optEinsatzbereich[0]->setText(QStringLiteral("(-QJ)"));
    m_optEinsatzbereich[2]->setText(QStringLiteral("(-QP)"));

    QGroupBox* grpBG = group(frFilter, QStringLiteral("frBaugroesse"), QRect(222, 18, 116, 88), 271, 481);
    for (int i = 0; i < 3; ++i) {
        // Button i is labelled "Kyr i+2" and passes i+1, which optBG_Click turns into i+2. For
        // example, the third button passes 3, the filter becomes 4 and the frame-size text is "4".
        m_optBG[i] = option(grpBG, QStringLiteral("optBG_%1").arg(i + 1), QRect(8, 20 + 21 * i, 100, 20), 0, 481);
        m_optBG[i]->setText(QStringLiteral("Kyr %1").arg(i + 2));
        connect(m_optBG[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optBG_Click(i + 1);
        });
    }
    QGroupBox* grpNorm = group(frFilter, QStringLiteral("frNorm"), QRect(346, 18, 119, 70), 272, 482);
    QGroupBox* grpPol = group(frFilter, QStringLiteral("frPolzahl"), QRect(346, 92, 119, 70), 273, 483);
    // The standard and pole groups share one loop because each has exactly two buttons.
    for (int i = 0; i < 2; ++i) {
        m_optNorm[i] = option(grpNorm, QStringLiteral("optNorm_%1").arg(i), QRect(8, 20 + 21 * i, 105, 20), 6 + i, 482);
        connect(m_optNorm[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optNorm_Click(i);
        });
        m_optPol[i] = option(grpPol, QStringLiteral("optPol_%1").arg(i), QRect(8, 20 + 21 * i, 105, 20), 10 + i, 483);
        connect(m_optPol[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                optPol_Click(i);
        });
    }
    m_cmdDelete = new QPushButton(frFilter);
    m_cmdDelete->setObjectName(QStringLiteral("cmdDelete"));
    m_cmdDelete->setGeometry(222, 120, 116, 28);
    controltexts::bindTexts(m_cmdDelete, 4, 489);
    // Delete clears all filters and refills the list with the last entry selected.
    connect(m_cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });

    auto* lblTypen = new QLabel(f);
    lblTypen->setTextFormat(Qt::PlainText);
    lblTypen->setObjectName(QStringLiteral("lblTypen"));
    lblTypen->setGeometry(8, 206, 230, 18);
    controltexts::bindTexts(lblTypen, 12, 0);
    m_lstTypen = new QListWidget(f);
    m_lstTypen->setObjectName(QStringLiteral("lstTypen"));
    m_lstTypen->setGeometry(8, 226, 230, 250);
    // The list sorts its entries by text. Where the no-type entry ends up depends on its
    // translated text, and row 0 or the last row is chosen only after sorting.
    m_lstTypen->setSortingEnabled(true);
    controltexts::bindTexts(m_lstTypen, 0, 485);
    // A double click, the Enter key and the Set button all end in cmdSetNewType_Click.
    connect(m_lstTypen, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem*) { cmdSetNewType_Click(); });
    m_lstTypen->installEventFilter(new EnterFilter(m_lstTypen, [this] { cmdSetNewType_Click(); }));
    m_cmdSetNewType = new QPushButton(f);
    m_cmdSetNewType->setObjectName(QStringLiteral("cmdSetNewType"));
    m_cmdSetNewType->setGeometry(8, 484, 230, 28);
    controltexts::bindTexts(m_cmdSetNewType, 2, 488);
    connect(m_cmdSetNewType, &QPushButton::clicked, this, [this] { cmdSetNewType_Click(); });

    auto* lblSelected = new QLabel(f);
    lblSelected->setTextFormat(Qt::PlainText);
    lblSelected->setObjectName(QStringLiteral("lblSelectedType"));
    lblSelected->setGeometry(246, 206, 235, 18);
    controltexts::bindTexts(lblSelected, 3, 0);
    m_lstSelectedType = new QListWidget(f);
    m_lstSelectedType->setObjectName(QStringLiteral("lstSelectedType"));
    m_lstSelectedType->setGeometry(246, 226, 235, 160);
    // The summary list is display only: it has no selection and no focus, and its base colour is
    // the button colour.
    m_lstSelectedType->setSelectionMode(QAbstractItemView::NoSelection);
    m_lstSelectedType->setFocusPolicy(Qt::NoFocus);
    {
        QPalette pal = m_lstSelectedType->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        m_lstSelectedType->setPalette(pal);
    }
    controltexts::bindTexts(m_lstSelectedType, 0, 487);
    QGroupBox* grpModule = group(f, QStringLiteral("frElektronik"), QRect(246, 394, 235, 56), 274, 486);
    m_chkMitIdnModul = new QCheckBox(grpModule);
    m_chkMitIdnModul->setObjectName(QStringLiteral("chkMitIdnModul"));
    m_chkMitIdnModul->setGeometry(8, 24, 219, 20);
    // The box stays disabled until SetStatus_chkMitIdnModul finds that the chosen type has an Idn
    // setting.
    m_chkMitIdnModul->setEnabled(false);
    controltexts::bindTexts(m_chkMitIdnModul, 13, 486);
    // The chosen type's flag follows the box before the click's handling reads it.
    connect(m_chkMitIdnModul, &QCheckBox::toggled, this,
            [this](bool on) { changeType([on](IxoTypeChoice& t) { t.earthFaultModule = on; }); });
    // clicked comes only from the user and arrives after toggled. setChecked emits toggled but
    // never clicked, so changes made by the page do not reach chkMitIdnModul_Click.
    connect(m_chkMitIdnModul, &QCheckBox::clicked, this, [this](bool) { chkMitIdnModul_Click(); });
}

void IxoTypeSelPage::languageChanged()
{
    // Only the stored text and the record's name change here. List entries that already show the
    // old no-type text are not redrawn by this routine.
    m_strNoTypeText = controltexts::GetText(111);
    if (!choice().selected)
        changeType([](IxoTypeChoice& t) { t.name = kUnknown; });
}

void IxoTypeSelPage::setModuleBox(bool on)
{
    // With signals blocked, the toggled handler does not run, so the record is updated explicitly
    // on the next line instead.
    const QSignalBlocker quiet(m_chkMitIdnModul);
    m_chkMitIdnModul->setChecked(on);
    changeType([on](IxoTypeChoice& t) { t.earthFaultModule = on; });
}

bool IxoTypeSelPage::MitIdnModul() const
{
    // A page not made yet has its box unchecked.
    return m_chkMitIdnModul && m_chkMitIdnModul->isChecked();
}

IDeviceLookup* IxoTypeSelPage::typeKyrInfo() const
{
    // The breaker data layer's database is preferred whenever it has one; the Ixo layer's database
    // is the fallback.
    if (CDataLayer* layer = m_ctx.dataLayer(); layer && layer->obKyrInfo())
        return layer->obKyrInfo();
    IIxoDataLayer* ixo = m_ctx.dataLayerIxo();
    return ixo ? ixo->obKyrInfo() : nullptr;
}

void IxoTypeSelPage::clearOptions(const QList<QRadioButton*>& options)
{
    for (QRadioButton* o : options) {
        // Exclusive buttons cannot all be off; the change runs no handler.
        const QSignalBlocker quiet(o);
        // Qt will not uncheck the checked button of an exclusive group. Exclusivity is switched
        // off briefly so that all buttons of the group can end up off.
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

void IxoTypeSelPage::InitPageTypSelect()
{
    // Only the filter buttons and filter values are reset here; the type list is not refilled. A
    // type whose name is already recorded keeps its name and summary.
    m_ctx.guarded(QStringLiteral("InitPageTypSelect"), [&] {
        m_ctx.trace(QStringLiteral("Aufruf->InitPageTypSelect ListCount=") + QString::number(m_lstTypen->count()));
        clearOptions({m_optEinsatzbereich.begin(), m_optEinsatzbereich.end()});
        clearOptions({m_optBG.begin(), m_optBG.end()});
        clearOptions({m_optNorm.begin(), m_optNorm.end()});
        clearOptions({m_optPol.begin(), m_optPol.end()});
        m_iFilterBaugroesse = m_iFilterNorm = m_iFilterPole = m_iFilterEinsatzbereich = 0;
        // kUnknown is not empty. After the first reset has recorded it, later calls return here
        // and leave the summary as it is.
        if (!choice().name.isEmpty())
            return;
        m_lstSelectedType->clear();
        m_strNoTypeText = controltexts::GetText(111);
        m_lstSelectedType->addItem(m_strNoTypeText);
        changeType([](IxoTypeChoice& t) {
            t.name = kUnknown;
            t.selected = false;
            t.listIndex = 0;
        });
    });
}

void IxoTypeSelPage::optBG_Click(int index)
{
    m_ctx.guarded(QStringLiteral("optBG_Click"), [&] {
        m_ctx.trace(QStringLiteral("optBG_Click"));
        // Indices 1 to 3 become frame sizes 2 to 4. Any other index clears the frame-size filter.
        m_iFilterBaugroesse = index >= 1 && index <= 3 ? int16_t(index + 1) : 0;
        fillTypeList(false);
    });
}

void IxoTypeSelPage::optNorm_Click(int index)
{
    m_ctx.guarded(QStringLiteral("optNorm_Click"), [&] {
        m_ctx.trace(QStringLiteral("optNorm_Click"));
        // The checked state is read again. An unchecked button, or an index other than 0 or 1,
        // clears the standard filter.
        if (index == 0 && m_optNorm[0]->isChecked())
            m_iFilterNorm = 1;
        else if (index == 1 && m_optNorm[1]->isChecked())
            m_iFilterNorm = 2;
        else
            m_iFilterNorm = 0;
        fillTypeList(false);
    });
}

void IxoTypeSelPage::optPol_Click(int index)
{
    m_ctx.guarded(QStringLiteral("optPol_Click"), [&] {
        m_ctx.trace(QStringLiteral("optPol_Click"));
        // The values 3 and 4 are the pole counts themselves. Get_FilterStrings turns them into the
        // text that is compared with the "Pole" parameter.
        if (index == 0 && m_optPol[0]->isChecked())
            m_iFilterPole = 3;
        else if (index == 1 && m_optPol[1]->isChecked())
            m_iFilterPole = 4;
        else
            m_iFilterPole = 0;
        fillTypeList(false);
    });
}

void IxoTypeSelPage::optEinsatzbereich_Click(int index)
{
    m_ctx.guarded(QStringLiteral("optEinsatzbereich_Click"), [&] {
        m_ctx.trace(QStringLiteral("optEinsatzbereich_Click"));
        // Indices 0 to 5 become 1 to 6; Get_FilterStrings uses value n to pick codes[n-1].
        m_iFilterEinsatzbereich = index >= 0 && index <= 5 ? int16_t(index + 1) : 0;
        fillTypeList(false);
    });
}

// A zero or out-of-range filter value gives an empty text, which means no filter. For example, a
// function filter of 4 picks codes[3], "QJX", and a frame-size filter of 3 gives "3".
IxoTypeSelPage::TypeFilterType IxoTypeSelPage::Get_FilterStrings() const
{
    TypeFilterType f;
    if (m_iFilterBaugroesse >= 2 && m_iFilterBaugroesse <= 4)
        f.Baugroesse = QString::number(m_iFilterBaugroesse);
    if (m_iFilterNorm == 1)
        f.Norm = QStringLiteral("IEC");
    else if (m_iFilterNorm == 2)
        f.Norm = QStringLiteral("UL/CSA");
    if (m_iFilterPole == 3 || m_iFilterPole == 4)
        f.Pole = QString::number(m_iFilterPole);
    static const std::array<const char*, 6> codes{"QJ", "QK", "QP", "QJX", "QW", "QPX"};
    if (m_iFilterEinsatzbereich >= 1 && m_iFilterEinsatzbereich <= 6)
        f.Einsatzbereich = QString::fromLatin1(codes[m_iFilterEinsatzbereich - 1]);
    return f;
}

// A device passes only if every non-empty filter matches. The standard is matched by prefix, so
// "IEC" accepts any Norm value that starts with it; the other three need an exact match. Devices
// are looked up in the context's kyrInfo database.
bool IxoTypeSelPage::Check_Filter(const QString& device, const TypeFilterType& filter)
{
    IDeviceLookup& db = m_ctx.kyrInfo();
    const auto param = [&](const char* name) { return db.GetDevParam(device, QString::fromLatin1(name)); };
    bool ok = true;
    if (!filter.Baugroesse.isEmpty())
        ok = ok && param("Baugroesse") == filter.Baugroesse;
    if (!filter.Norm.isEmpty())
        ok = ok && param("Norm").startsWith(filter.Norm);
    if (!filter.Pole.isEmpty())
        ok = ok && param("Pole") == filter.Pole;
    if (!filter.Einsatzbereich.isEmpty())
        ok = ok && param("Einsatzbereich") == filter.Einsatzbereich;
    return ok;
}

void IxoTypeSelPage::Fill_lstTypen(bool bSelectLast)
{
    // The public routine adds a routine trace. Inside the page the untraced fillTypeList is called
    // directly.
    m_ctx.traceRoutine("Fill_lstTypen");
    fillTypeList(bSelectLast);
}

void IxoTypeSelPage::fillTypeList(bool bSelectLast)
{
    m_ctx.guarded(QStringLiteral("Fill_lstTypen"), [&] {
        m_ctx.trace(QStringLiteral("Aufruf->Fill_lstTypen ListCount=") + QString::number(m_lstTypen->count()));
        m_lstTypen->clear();
        const TypeFilterType f = Get_FilterStrings();
        m_ctx.trace(QStringLiteral("Filter: BG=") + f.Baugroesse + QStringLiteral("/Norm=") + f.Norm + QStringLiteral("/Pole=") +
                    f.Pole + QStringLiteral("/EB=") + f.Einsatzbereich);
        // With no filter set, the no-type entry is offered next to every device so the user can
        // choose none. With a filter set, it appears only when no device matches.
        if (f.Baugroesse.isEmpty() && f.Norm.isEmpty() && f.Pole.isEmpty() && f.Einsatzbereich.isEmpty())
            m_lstTypen->addItem(m_strNoTypeText);
        // Devices are listed only when the breaker data layer holds a database. Otherwise the list
        // ends up with the no-type entry alone.
        if (CDataLayer* layer = m_ctx.dataLayer(); layer && layer->obKyrInfo()) {
            for (const QString& name : m_ctx.kyrInfo().GetDevices()) {
                if (name != kUnknown && Check_Filter(name, f))
                    m_lstTypen->addItem(name);
            }
        }
        if (m_lstTypen->count() == 0)
            m_lstTypen->addItem(m_strNoTypeText);
        // The count is at least 1 at this point, so the row chosen is always valid.
        m_lstTypen->setCurrentRow(bSelectLast ? m_lstTypen->count() - 1 : 0);
        m_ctx.trace(QStringLiteral("Aufruf->Fill_lstTypen ListCount=") + QString::number(m_lstTypen->count()));
    });
}

void IxoTypeSelPage::UpdatePageTypSelect()
{
    m_ctx.traceRoutine("UpdatePageTypSelect");
    m_ctx.guarded(QStringLiteral("UpdatePageTypSelect"), [&] {
        m_ctx.trace(QStringLiteral("Aufruf->UpdatePageTypSelect ListCount=") + QString::number(m_lstTypen->count()));
        // On the first showing the list is empty. It is filled here and the routine returns
        // without moving to the chosen type.
        if (m_lstTypen->count() == 0) {
            fillTypeList(false);
            return;
        }
        const IxoTypeChoice& type = choice();
        QString shown;
        // List entries carry the long type text with firmware, so that text is what gets compared.
        // The plain name is used when no long text is available.
        if (IIxoDataLayer* ixo = m_ctx.dataLayerIxo(); ixo && ixo->obKyrInfo())
            shown = ixo->obKyrInfo()->getLongTypeStr(type.name, m_strKyrTypeFW);
        if (shown.isEmpty())
            shown = type.name;
        // Row 0 stays current when no entry matches the wanted text.
        m_lstTypen->setCurrentRow(0);
        const QString& wanted = type.selected ? shown : m_strNoTypeText;
        for (int i = 0; i < m_lstTypen->count(); ++i) {
            if (m_lstTypen->item(i)->text() == wanted) {
                m_lstTypen->setCurrentRow(i);
                break;
            }
        }
    });
}

void IxoTypeSelPage::cmdSetNewType_Click()
{
    bool taken = false;
    m_ctx.guarded(QStringLiteral("cmdSetNewType_Click"), [&] {
        const QListWidgetItem* item = m_lstTypen->currentItem();
        // With no current item, nothing is taken over and no signal is emitted.
        if (!item)
            return;
        QString name = item->text();
        if (name == m_strNoTypeText)
            name = kUnknown;
        changeType([&](IxoTypeChoice& t) { t.name = name; });
        IDeviceLookup& db = m_ctx.ixoKyrInfo();
        // The firmware is looked up with the full entry text, before its suffix is cut off. It
        // also becomes the database's TU version.
        m_strKyrTypeFW = db.getMaxFW(name);
        db.SetTUVersion(m_strKyrTypeFW);
        // The list entry's firmware-range suffix is no part of the designation.
        const int suffix = name.indexOf(QStringLiteral("  V"));
        if (suffix >= 0)
            changeType([&](IxoTypeChoice& t) { t.name = name.left(suffix); });
        setNewKyrType();
        taken = true;
    });
    // The other Ixo pages follow the new type.
    if (taken)
        emit newTypeSet();
}

void IxoTypeSelPage::cmdDelete_Click()
{
    // The filters are cleared first, so the refill lists the no-type entry and every device, then
    // selects the last row. The chosen type itself stays as it is.
    InitPageTypSelect();
    fillTypeList(true);
}

void IxoTypeSelPage::Set_NewKyrType()
{
    m_ctx.traceRoutine("Set_NewKyrType");
    setNewKyrType();
}

void IxoTypeSelPage::setNewKyrType()
{
    // An empty name does nothing. setKyrType and InitPageTypSelect record kUnknown rather than an
    // empty name.
    if (choice().name.isEmpty())
        return;
    m_ctx.guarded(QStringLiteral("Set_NewKyrType"), [&] {
        // The box status must be settled before SetIxoDeviceData and the summary read the box.
        // Passing 255 keeps the box's value but unchecks it when the type has no module.
        changeType([](IxoTypeChoice& t) { t.selected = t.name != kUnknown; });
        SetStatus_chkMitIdnModul(choice().name, true, 255);
        Set_lblKyrTyp(choice().selected);
        SetIxoDeviceData();
        fillSelectedTypeSummary();
    });
}

void IxoTypeSelPage::fillSelectedTypeSummary()
{
    // Seven entries in a fixed order: chkMitIdnModul_Click rewrites row 1, the frame-size entry.
    // The In entry shows listIndex, which SetIxoDeviceData and setKyrType fill with the rated
    // current.
    m_lstSelectedType->clear();
    const IxoTypeChoice& type = choice();
    if (!type.selected) {
        m_lstSelectedType->addItem(m_strNoTypeText);
        return;
    }
    IDeviceLookup* db = typeKyrInfo();
    const QString bg = db ? db->GetDevParam(type.name, QStringLiteral("Baugroesse")) : QString();
    QString name;
    if (IIxoDataLayer* ixo = m_ctx.dataLayerIxo(); ixo && ixo->obKyrInfo())
        name = ixo->obKyrInfo()->getLongTypeStr(type.name, m_strKyrTypeFW);
    m_lstSelectedType->addItem(name);
    m_lstSelectedType->addItem(Get_Auswahl(QStringLiteral("Baug"), bg));
    m_lstSelectedType->addItem(Get_Auswahl(QStringLiteral("Norm"), QString()));
    m_lstSelectedType->addItem(Get_Auswahl(QStringLiteral("Polz"), QString()));
    m_lstSelectedType->addItem(Get_Auswahl(QStringLiteral("Func"), QString()));
    m_lstSelectedType->addItem(QStringLiteral("In= ") + QString::number(type.listIndex) + QStringLiteral(" A"));
    m_lstSelectedType->addItem(Get_Auswahl(QStringLiteral("NLei"), QString()));
}

QString IxoTypeSelPage::Get_Auswahl(const QString& strWhat, const QString& strValue)
{
    // Every entry except frame size is derived from substrings of the chosen type's name; strValue
    // is used only for "Baug". An unknown strWhat gives an empty text.
    const QString t = choice().name;
    const auto has = [&](const char* part) { return t.contains(QLatin1String(part)); };
    if (strWhat == QLatin1String("Baug")) {
        QString s = controltexts::GetText(120) + QLatin1Char(' ') + strValue;
        // The frame-size entry also shows whether the module is carried, so it is rewritten
        // whenever the box changes.
        if (m_chkMitIdnModul->isChecked())
            s += QLatin1Char(' ') + controltexts::GetText(5);
        return s;
    }
    if (strWhat == QLatin1String("Norm"))
        return controltexts::GetText(has("-CNA") || has("-NA") ? 7 : 6);
    if (strWhat == QLatin1String("Polz"))
        return controltexts::GetText(has("-4") ? 11 : 10);
    if (strWhat == QLatin1String("Func")) {
        // The longer codes first: "-QJX" is no "-QJ" type, "-QPX" no "-QP" type.
        static const std::array<std::pair<const char*, int>, 6> functions{
            {{"-QJX", 550}, {"-QJ", 101}, {"-QK", 720}, {"-QW", 551}, {"-QPX", 552}, {"-QP", 721}}};
        for (const auto& [code, text] : functions)
            if (has(code))
                return controltexts::GetText(text);
        return QString();
    }
    if (strWhat == QLatin1String("NLei")) {
        if (!has("-4"))
            return QString();
        // The number after the first slash picks the text. For example, "X-4/50" gives 50, which
        // is above 0, so text 109; "X-4/0" gives text 108; with no slash, text 110.
        const int slash = t.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return controltexts::GetText(110);
        return controltexts::GetText(vb::CInt(vb::CDbl(t.mid(slash + 1))) > 0 ? 109 : 108);
    }
    return QString();
}

void IxoTypeSelPage::SetStatus_chkMitIdnModul(const QString& strType, bool bSetValue, int iValue)
{
    m_ctx.guarded(QStringLiteral("SetStatus_chkMitIdnModul"), [&] {
        // Setting the box is no click of the user's: the caller writes the record itself.
        const QSignalBlocker quiet(m_chkMitIdnModul);
        // Without a device database no type is known to carry the module.
        IDeviceLookup* db = typeKyrInfo();
        // The box is enabled only when the database holds a non-empty Idn setting type for
        // strType. With bSetValue false, only the enabled state changes.
        if (db && !db->GetType(strType, settingName(Setting::Idn)).isEmpty()) {
            m_chkMitIdnModul->setEnabled(true);
            // For example, iValue 1 checks the box for a type with the module. Without the module
            // the box is unchecked whatever iValue is.
            if (bSetValue && iValue != 255)
                setModuleBox(iValue != 0);
        } else {
            m_chkMitIdnModul->setEnabled(false);
            if (bSetValue)
                setModuleBox(false);
        }
    });
}

void IxoTypeSelPage::chkMitIdnModul_Click()
{
    m_ctx.guarded(QStringLiteral("chkMitIdnModul_Click"), [&] {
        // Fewer than two entries means the summary shows no type. In that case only the data layer
        // and the signal are handled.
        if (m_lstSelectedType->count() >= 2) {
            IDeviceLookup* db = typeKyrInfo();
            const QString bg = db ? db->GetDevParam(choice().name, QStringLiteral("Baugroesse")) : QString();
            // A frame size other than 2 refreshes the frame-size entry. Frame size 2, or no frame
            // size at all, unchecks a checked box.
            if (!bg.isEmpty() && vb::Val(bg) != 2) {
                m_lstSelectedType->item(1)->setText(Get_Auswahl(QStringLiteral("Baug"), bg));
            } else if (m_chkMitIdnModul->isChecked()) {
                // Frame size 2 carries no earth-fault module.
                setModuleBox(false);
            }
        }
        // The data layer is written after the box has reached its final state, because
        // SetIxoDeviceData copies the box's value.
        SetIxoDeviceData();
        // The breaker settings follow the module.
        emit earthFaultModuleChanged();
    });
}

void IxoTypeSelPage::SetIxoDeviceData()
{
    IIxoDataLayer* layer = m_ctx.dataLayerIxo();
    if (!layer)
        return;
    m_ctx.guarded(QStringLiteral("SetIxoDeviceData"), [&] {
        // With no chosen type, the default-initialised record is written, which empties the
        // layer's device data.
        IxoDeviceDataType d{};
        if (choice().selected) {
            const int16_t in = Get_Nennstrom();
            // The rated current is stored as listIndex first and then read back through a fresh
            // choice() reference.
            changeType([in](IxoTypeChoice& t) { t.listIndex = in; });
            const IxoTypeChoice& type = choice();
            IDeviceLookup& db = m_ctx.ixoKyrInfo();
            d.strBaugruppe = db.getLongTypeStr(type.name, m_strKyrTypeFW);
            // The frame-size parameter is converted to a number via CDbl and then CInt, so a text
            // such as "3" becomes 3.
            d.Baugroesse = vb::CInt(vb::CDbl(db.GetDevParam(type.name, QStringLiteral("Baugroesse"))));
            d.bMitIdnModul = m_chkMitIdnModul->isChecked();
            d.Iu = type.listIndex;
        }
        layer->setDeviceData(d);
    });
}

int16_t IxoTypeSelPage::Get_Nennstrom()
{
    int16_t in = 0;
    // Without a breaker data layer, the rated current is 0.
    if (!m_ctx.dataLayer())
        return in;
    m_ctx.guarded(QStringLiteral("Get_Nennstrom"), [&] {
        // A parameter that is not positive, or not numeric, gives 0.
        const double v = vb::Val(m_ctx.kyrInfo().GetDevParam(choice().name, QStringLiteral("Nennstrom")));
        in = v > 0 ? vb::CInt(v) : 0;
    });
    return in;
}

void IxoTypeSelPage::Set_lblKyrTyp(bool bVisible)
{
    m_ctx.guarded(QStringLiteral("Set_lblKyrTyp"), [&] {
        QString caption;
        if (bVisible)
            caption = m_ctx.ixoKyrInfo().getLongTypeStr(choice().name, m_strKyrTypeFW);
        // The caption goes to the other pages through the context's page events; it is empty while
        // the label is hidden.
        emit m_ctx.events().ixoTypeLabelChanged(caption, bVisible);
    });
}

bool IxoTypeSelPage::clearKyrType()
{
    IIxoDataLayer* layer = m_ctx.dataLayerIxo();
    if (!layer)
        return false;
    // The layer's record is emptied first, so setKyrType then takes the path for no type.
    layer->setDeviceData(IxoDeviceDataType{});
    setKyrType();
    return true;
}

bool IxoTypeSelPage::Set_KyrType()
{
    m_ctx.traceRoutine("Set_KyrType");
    return setKyrType();
}

bool IxoTypeSelPage::setKyrType()
{
    IIxoDataLayer* layer = m_ctx.dataLayerIxo();
    if (!layer)
        return false;
    bool found = false;
    m_ctx.guarded(QStringLiteral("Set_KyrType"), [&] {
        // The chosen type is rebuilt from the layer's record. This routine does not write the
        // record back.
        const IxoDeviceDataType d = layer->DeviceData();
        // The module value is always 1 or 0, never 255, so the box is always set from the record.
        const int module = d.bMitIdnModul ? 1 : 0;
        if (!d.strBaugruppe.isEmpty()) {
            changeType([&](IxoTypeChoice& t) {
                t.selected = true;
                t.name = d.strBaugruppe;
            });
            IDeviceLookup& db = m_ctx.ixoKyrInfo();
            // As in cmdSetNewType_Click, the firmware is the database's highest for the type and
            // becomes its TU version.
            m_strKyrTypeFW = db.getMaxFW(d.strBaugruppe);
            db.SetTUVersion(m_strKyrTypeFW);
            SetStatus_chkMitIdnModul(d.strBaugruppe, true, module);
            const int16_t in = Get_Nennstrom();
            changeType([in](IxoTypeChoice& t) { t.listIndex = in; });
            fillSelectedTypeSummary();
            found = true;
            Set_lblKyrTyp(true);
        } else {
            // selected is cleared only at the end, after the box, the summary and the label have
            // been reset for no type.
            changeType([](IxoTypeChoice& t) { t.name = kUnknown; });
            SetStatus_chkMitIdnModul(kUnknown, true, module);
            m_lstSelectedType->clear();
            m_lstSelectedType->addItem(m_strNoTypeText);
            Set_lblKyrTyp(false);
            changeType([](IxoTypeChoice& t) { t.selected = false; });
        }
    });
    return found;
}
