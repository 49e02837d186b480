/*
 * Builds the panel's widgets at fixed design positions and keeps them in step with a StromDemoCore
 * that the panel owns as a Qt child. Button, checkbox and slider signals go to the core's slots.
 * The core answers with viewChanged, and showView then copies its View into the widgets. Captions
 * come from GetDemoText in setCaptions, which is called from the constructor and from
 * ChangeLanguage; fitColumns then widens and lengthens the frames and the panel to fit those
 * texts. Tooltips are created only by ChangeLanguage, in Initialize_Tooltip.
 */
#include "simulation_panels/stromdemocontrol.h"

#include "param_controls/tooltipclass.h"
#include "platform/messageservice.h"
#include "platform/twipsrect.h"
#include "platform/vb.h"
#include "simulation_panels/simulation_panelslog.h"
#include "simulation_panels/stromdemocore.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QToolTip>

namespace {

// Creates a W owned by parent and gives it a name and a geometry. The requires-expression is
// checked at compile time, so only widgets that have setTextFormat (the labels) are switched to
// plain text; caption texts from the lookup are therefore never read as markup. Labels that need
// subscripts switch back to rich text after make.
template <typename W>
W* make(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* w = new W(parent);
    if constexpr (requires { w->setTextFormat(Qt::PlainText); })
        w->setTextFormat(Qt::PlainText);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(geometry);
    return w;
}

// The progress bar works in hundredths so that its minimum 0.0001 is the empty bar.
constexpr int kBarScale = 100;

} // namespace

// m_core is created with this panel as its parent, so Qt deletes it together with the panel; no
// other owner is involved.
StromDemoControl::StromDemoControl(QWidget* parent) : QWidget(parent), m_core(new StromDemoCore(this))
{
    setObjectName(QStringLiteral("StromDemoControl"));
    // This is only the starting size; fitColumns replaces it with setFixedWidth and setFixedHeight
    // once the captions are known.
    setFixedSize(twips::toPixels(3300), twips::toPixels(4770));

    // m_frKyrON and m_frKyrTrip share the same rectangle; showView makes exactly one of them
    // visible, according to tripFrameShown.
    m_frKyrON = make<QGroupBox>(this, "frKyrON", twips::rect(120, 45, 1455, 1035));
    auto* imgSchalter = make<QLabel>(m_frKyrON, "imgSchalter", twips::rect(120, 240, 1215, 360));
    imgSchalter->setStyleSheet(QStringLiteral("background: #404040; border-radius: 4px;"));
    m_lblZustandON = make<QLabel>(m_frKyrON, "lblZustandON", twips::rect(60, 660, 1335, 300));
    m_lblZustandON->setAlignment(Qt::AlignCenter);
    m_lblZustandON->setStyleSheet(QStringLiteral("color: red;"));

    // The trip frame holds the Reset button, and fitColumns later centres that button in the
    // column.
    m_frKyrTrip = make<QGroupBox>(this, "frKyrTrip", twips::rect(120, 45, 1455, 1035));
    m_lblZustandTrip = make<QLabel>(m_frKyrTrip, "lblZustandTrip", twips::rect(60, 240, 1335, 300));
    m_lblZustandTrip->setAlignment(Qt::AlignCenter);
    m_lblZustandTrip->setStyleSheet(QStringLiteral("color: green;"));
    m_btnReset = make<QPushButton>(m_frKyrTrip, "btnReset", twips::rect(420, 600, 615, 345));
    m_btnReset->setText(QStringLiteral("Reset"));

    // The short-circuit frame's direct children are moved downwards by fitColumns when the
    // captions wrap onto more lines.
    m_frKurzschluss = make<QGroupBox>(this, "frKurzschluss", twips::rect(120, 1080, 1455, 2085));
    m_lblKurzschl = make<QLabel>(m_frKurzschluss, "lbl_Kurzschl", twips::rect(120, 240, 1215, 420));
    m_lblKurzschl->setWordWrap(true);
    m_btnKurzschl = make<QPushButton>(m_frKurzschluss, "btnKurzschl", twips::rect(120, 660, 615, 450));
    auto* symbolIi = make<QLabel>(m_frKurzschluss, "lblSymbolIi", twips::rect(840, 660, 495, 450));
    symbolIi->setTextFormat(Qt::RichText);  // our own symbol with its subscript
    symbolIi->setText(QStringLiteral("I<sub>i</sub>"));
    m_lblVerzKurzschl = make<QLabel>(m_frKurzschluss, "lbl_verzKurzschl", twips::rect(120, 1200, 1215, 420));
    m_lblVerzKurzschl->setWordWrap(true);
    m_btnVerzKurzschl = make<QPushButton>(m_frKurzschluss, "btnverzKurzschl", twips::rect(120, 1560, 615, 450));
    auto* symbolIsd = make<QLabel>(m_frKurzschluss, "lblSymbolIsd", twips::rect(840, 1560, 495, 450));
    symbolIsd->setTextFormat(Qt::RichText);
    symbolIsd->setText(QStringLiteral("I<sub>sd</sub>"));
    // Both buttons show the same glyph; the symbol labels next to them tell them apart.
    m_btnKurzschl->setText(QStringLiteral("\u26A1"));
    m_btnVerzKurzschl->setText(QStringLiteral("\u26A1"));

    m_frSelectionI = make<QGroupBox>(this, "frSelectionI", twips::rect(120, 3180, 1455, 1425));
    m_chkUnsymm = make<QCheckBox>(m_frSelectionI, "chkUnsymm", twips::rect(120, 300, 1275, 480));
    m_chkIdn = make<QCheckBox>(m_frSelectionI, "chkIdn", twips::rect(120, 840, 1275, 480));

    m_frStromsimul = make<QGroupBox>(this, "frStromsimul", twips::rect(1680, 45, 1455, 4560));
    auto* heading = make<QLabel>(m_frStromsimul, "lblIeff", twips::rect(120, 240, 1215, 330));
    heading->setTextFormat(Qt::RichText);
    heading->setText(QStringLiteral("I<sub>eff</sub>"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setStyleSheet(QStringLiteral("background: #c0c0c0;"));
    m_lblIeffrel = make<QLabel>(m_frStromsimul, "lblIeffrel", twips::rect(120, 600, 1215, 285));
    m_lblIeffrel->setAlignment(Qt::AlignCenter);
    // The range is the core's BarMinimum to BarMaximum times kBarScale, and showView scales
    // View::bar by the same factor, so the two stay comparable.
    m_pbStromanzeige = make<QProgressBar>(m_frStromsimul, "pbStromanzeige", twips::rect(420, 960, 375, 3000));
    m_pbStromanzeige->setOrientation(Qt::Vertical);
    m_pbStromanzeige->setTextVisible(false);
    m_pbStromanzeige->setRange(static_cast<int>(StromDemoCore::BarMinimum * kBarScale),
                               static_cast<int>(StromDemoCore::BarMaximum * kBarScale));
    m_slChangeCurrent = make<QSlider>(m_frStromsimul, "slChangeCurrent", twips::rect(900, 960, 435, 3000));
    m_slChangeCurrent->setOrientation(Qt::Vertical);
    // The slider position is not the current: currentEvaluation reads the current as SliderMax
    // minus the position.
    m_slChangeCurrent->setRange(0, StromDemoCore::SliderMax);
    // The slider's top end is the largest current: position = maximum - current.
    m_slChangeCurrent->setInvertedAppearance(true);
    // Without this, the keys and the wheel would move the handle against the inverted appearance.
    m_slChangeCurrent->setInvertedControls(true);
    m_slChangeCurrent->setPageStep(10);
    m_lblStromwert = make<QLabel>(m_frStromsimul, "lblStromwert", twips::rect(120, 4050, 1215, 315));
    m_lblStromwert->setAlignment(Qt::AlignCenter);
    m_lblStromwert->setFrameShape(QFrame::Box);
    // The over-range arrow is placed over the bar's top end. fitColumns moves it with the bar but
    // leaves its width unchanged.
    m_imgI1Over = make<QLabel>(m_frStromsimul, "ImgI1Over", twips::rect(90, 960, 300, 330));
    m_imgI1Over->setText(QStringLiteral("\u25B2"));
    m_imgI1Over->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));

    // Skips a position that the core already holds, so the value showView has just written cannot
    // start a second evaluation.
    connect(m_slChangeCurrent, &QSlider::valueChanged, this, [this](int position) {
        if (position != m_core->view().sliderPosition)
            m_core->moveSlider(position);
    });
    // While the handle is being dragged, the core's sliderText appears as a tooltip at the cursor.
    connect(m_slChangeCurrent, &QSlider::sliderMoved, this, [this](int) {
        QToolTip::showText(QCursor::pos(), m_core->view().sliderText, m_slChangeCurrent);
    });
    connect(m_chkUnsymm, &QCheckBox::toggled, m_core, &StromDemoCore::setUnsymmChecked);
    connect(m_chkIdn, &QCheckBox::toggled, m_core, &StromDemoCore::setIdnChecked);
    connect(m_btnKurzschl, &QPushButton::clicked, m_core, &StromDemoCore::clickKurzschl);
    connect(m_btnVerzKurzschl, &QPushButton::clicked, m_core, &StromDemoCore::clickVerzKurzschl);
    connect(m_btnReset, &QPushButton::clicked, m_core, &StromDemoCore::clickReset);
    // The core emits viewChanged only when its View differs from the last one it reported, so
    // showView does not run for repeated identical polls.
    connect(m_core, &StromDemoCore::viewChanged, this, &StromDemoControl::showView);

    // Until the first ChangeLanguage the captions are "?", as without a text object, and the
    // panel has no tooltips.
    setCaptions();
    // Applies the core's starting View, which the constructor of StromDemoCore has prepared, to
    // the new widgets.
    showView();
}

StromDemoControl::~StromDemoControl() = default;

// These accessors and InitData only forward to the core, which holds the data layer and the text
// lookup.
CDataLayer* StromDemoControl::pDataLayer() const { return m_core->pDataLayer(); }
void StromDemoControl::setPDataLayer(CDataLayer* layer) { m_core->setPDataLayer(layer); }
ITextLookup* StromDemoControl::obKyrResText() const { return m_core->obKyrResText(); }
void StromDemoControl::setObKyrResText(ITextLookup* texts) { m_core->setObKyrResText(texts); }
void StromDemoControl::InitData() { m_core->InitData(); }

// Each call replaces the tooltip object with a new one, built from the texts of the current
// language.
void StromDemoControl::ChangeLanguage()
{
    setCaptions();
    Initialize_Tooltip();
}

// Uses text numbers 1 to 10 of the core's text section; both state frames share text 1. The method
// ends with fitColumns, because the widths depend on the texts just set.
void StromDemoControl::setCaptions()
{
    const StromDemoCore& c = *m_core;
    m_frKyrON->setTitle(c.GetDemoText(1));
    m_frKyrTrip->setTitle(c.GetDemoText(1));
    m_lblZustandON->setText(c.GetDemoText(2));
    m_lblZustandTrip->setText(c.GetDemoText(3));
    m_frKurzschluss->setTitle(c.GetDemoText(4));
    m_lblKurzschl->setText(c.GetDemoText(5));
    m_lblVerzKurzschl->setText(c.GetDemoText(6));
    m_frStromsimul->setTitle(c.GetDemoText(7));
    m_frSelectionI->setTitle(c.GetDemoText(8));
    m_chkUnsymm->setText(c.GetDemoText(9));
    m_chkIdn->setText(c.GetDemoText(10));
    fitColumns();
}

// The left column holds the state frames, the short-circuit frame and the selection frame; the
// right column holds the current frame. Each column takes the largest of its design width and the
// width its captions need.
void StromDemoControl::fitColumns()
{
    // Both columns are as wide as designed, or as their captions need in the language at hand;
    // the panel grows with them.
    const int designColumn = twips::toPixels(1455);
    const int inset = twips::toPixels(120);  // children's left edge inside a frame
    const int columnLeft = twips::toPixels(120);
    const int gap = twips::toPixels(1680 - 120 - 1455);
    const int rightMargin = twips::toPixels(3300 - 1680 - 1455);
    // A frame title needs its text advance plus 8 pixels on each side.
    auto titleNeeds = [](const QGroupBox* g) { return g->fontMetrics().horizontalAdvance(g->title()) + 2 * 8; };
    // The narrowest width at which a wrapping label shows its text within its height.
    auto wrapNeeds = [](const QLabel* l) {
        int w = 0;
        for (const QString& word : l->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            w = std::max(w, l->fontMetrics().horizontalAdvance(word));
        while (l->heightForWidth(w) > l->height() && w < 400)
            w += 2;
        return w;
    };
    int left = designColumn;
    for (const QGroupBox* g : {m_frKyrON, m_frKyrTrip, m_frKurzschluss, m_frSelectionI})
        left = std::max(left, titleNeeds(g));
    // The state labels sit 60 design units from each frame edge, so that margin is counted twice.
    for (const QLabel* l : {m_lblZustandON, m_lblZustandTrip})
        left = std::max(left, l->fontMetrics().horizontalAdvance(l->text()) + 2 * twips::toPixels(60));
    for (const QLabel* l : {m_lblKurzschl, m_lblVerzKurzschl})
        left = std::max(left, wrapNeeds(l) + 2 * inset);
    for (const QCheckBox* c : {m_chkUnsymm, m_chkIdn})
        left = std::max(left, c->sizeHint().width() + 2 * inset);
    // The two sample strings are taken as the widest readouts that the right column has to hold.
    int right = std::max({designColumn, titleNeeds(m_frStromsimul),
                          m_lblIeffrel->fontMetrics().horizontalAdvance(QStringLiteral("200.0 % Ir")) + 2 * inset,
                          m_lblStromwert->fontMetrics().horizontalAdvance(QStringLiteral("99999.9 A")) + 2 * inset});

    // After the widths are chosen, every frame, label and checkbox in the left column is set to
    // them, keeping its own height.
    for (QGroupBox* g : {m_frKyrON, m_frKyrTrip, m_frKurzschluss, m_frSelectionI})
        g->resize(left, g->height());
    for (QLabel* l : {m_lblZustandON, m_lblZustandTrip})
        l->resize(left - 2 * twips::toPixels(60), l->height());
    for (QWidget* w : std::initializer_list<QWidget*>{m_lblKurzschl, m_lblVerzKurzschl, m_chkUnsymm, m_chkIdn})
        w->resize(left - 2 * inset, w->height());
    // The Reset button keeps its height and y and is centred horizontally in the widened trip
    // frame.
    m_btnReset->move((left - m_btnReset->width()) / 2, m_btnReset->y());
    if (auto* picture = m_frKyrON->findChild<QLabel*>(QStringLiteral("imgSchalter")))
        picture->setGeometry(inset, picture->y(), left - 2 * inset, picture->height());

    // The right frame starts after the left column plus the design gap, so it moves right whenever
    // the left column widens.
    m_frStromsimul->setGeometry(columnLeft + left + gap, m_frStromsimul->y(), right, m_frStromsimul->height());
    // Every label directly inside the current frame spans the column, except the arrow, which
    // keeps its small size.
    for (QLabel* l : m_frStromsimul->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (l != m_imgI1Over)
            l->setGeometry(inset, l->y(), right - 2 * inset, l->height());
    // For example, a right column 40 pixels wider than designed shifts the bar, the slider and the
    // arrow by 20 pixels.
    const int shift = (right - designColumn) / 2;  // bar and slider stay in the column's middle
    m_pbStromanzeige->move(twips::toPixels(420) + shift, m_pbStromanzeige->y());
    m_slChangeCurrent->move(twips::toPixels(900) + shift, m_slChangeCurrent->y());
    m_imgI1Over->move(twips::toPixels(90) + shift, m_imgI1Over->y());
    // The panel is never narrower than its design width, and is wider when the right frame needs
    // it.
    setFixedWidth(std::max(twips::toPixels(3300), m_frStromsimul->geometry().right() + 1 + rightMargin));

    // Heights: the short-circuit captions start below their frame's title and take the lines
    // they need; what lies below them moves down, the frames and the panel grow with them.
    const int designHeight = twips::toPixels(4770);
    const int bottomMargin = twips::toPixels(4770 - 4605);
    // The list of children is taken once. moveBelow shifts every child whose top is at or below y,
    // so all parts below a growing label move together.
    const QList<QWidget*> parts = m_frKurzschluss->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    auto moveBelow = [&](int y, int by) {
        for (QWidget* w : parts)
            if (w->y() >= y)
                w->move(w->x(), w->y() + by);
    };
    // Finds the topmost child. If it starts above the frame's contents rectangle, that is under
    // the title, all children are moved down by the difference.
    int top = m_frKurzschluss->height();
    for (QWidget* w : parts)
        top = std::min(top, w->y());
    if (const int below = m_frKurzschluss->contentsRect().top() - top; below > 0)
        moveBelow(top, below);
    for (QLabel* l : {m_lblKurzschl, m_lblVerzKurzschl}) {
        // From the top, with the full height of its lines and a pixel of air either side.
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A height of 10000 stands for an unbounded height, so the bounding rectangle gives the
        // full wrapped height of the text.
        const QRect lines = l->fontMetrics().boundingRect(QRect(0, 0, l->width(), 10000), Qt::TextWordWrap, l->text());
        // Takes the larger of two measurements, the wrapped text plus one pixel above and below
        // and the label's own heightForWidth, then subtracts the present height.
        const int more = std::max(lines.height() + 2, l->heightForWidth(l->width())) - l->height();
        if (more <= 0)
            continue;
        // Starting at y plus 1 leaves the label itself in place and moves only what starts below
        // its top.
        moveBelow(l->y() + 1, more);
        l->resize(l->width(), l->height() + more);
    }
    int lowest = 0;
    for (QWidget* w : parts)
        lowest = std::max(lowest, w->geometry().bottom() + 1);
    // The frame keeps the design gap below its lowest child, and is never shorter than its design
    // height.
    m_frKurzschluss->resize(m_frKurzschluss->width(),
                            std::max(twips::toPixels(2085), lowest + twips::toPixels(2085 - 2010)));
    // The selection frame follows the short-circuit frame with a 15-unit gap, so it moves down
    // whenever that frame grows.
    m_frSelectionI->move(m_frSelectionI->x(), m_frKurzschluss->geometry().bottom() + 1 + twips::toPixels(15));
    const int bottom = m_frSelectionI->geometry().bottom() + 1;
    // The right frame reaches down to the selection frame's bottom, so both columns end level; the
    // panel adds the design bottom margin.
    m_frStromsimul->resize(m_frStromsimul->width(), std::max(twips::toPixels(4560), bottom - m_frStromsimul->y()));
    setFixedHeight(std::max(designHeight, bottom + bottomMargin));
}

// The line variable records the last step reached, so an error box shows where building the
// tooltips stopped.
void StromDemoControl::Initialize_Tooltip()
{
    int line = 0;
    try {
        const StromDemoCore& c = *m_core;
        line = 1001;
        // The new object replaces m_obToolTip only after every tool has been added. If a
        // vb::VbError occurs, the previous tooltips stay; other exception types are not caught
        // here.
        auto tips = std::make_unique<pelmora::ToolTipClass>();
        line = 1002;
        tips->Create(window());
        line = 1006;
        // Each widget is paired with its text number, 11 to 17, in the core's text section.
        const std::pair<QWidget*, int> tools[] = {
            {m_frKyrON, 11}, {m_frKyrTrip, 12}, {m_btnKurzschl, 13}, {m_btnVerzKurzschl, 14},
            {m_slChangeCurrent, 15}, {m_chkUnsymm, 16}, {m_chkIdn, 17},
        };
        for (const auto& [tool, n] : tools)
            tips->AddTool(tool, c.GetDemoText(n));
        m_obToolTip = std::move(tips);
    } catch (const vb::VbError& e) {
        qCWarning(lcSimulationPanels) << "Initialize_Tooltip error" << e.number() << e.description();
        MessageService::instance().showError(QStringLiteral("Initialize_Tooltip"), e.number(), e.description(), line);
    }
}

// The blockers keep the slider and the checkboxes from emitting while they are being set, so
// copying the View cannot call back into moveSlider or the checkbox slots. The buttons need no
// blocker, because setEnabled and setVisible do not emit clicked.
void StromDemoControl::showView()
{
    const StromDemoCore::View& v = m_core->view();
    const QSignalBlocker b1(m_slChangeCurrent), b2(m_chkUnsymm), b3(m_chkIdn);
    m_frKyrON->setVisible(!v.tripFrameShown);
    m_frKyrTrip->setVisible(v.tripFrameShown);
    m_btnReset->setVisible(v.resetVisible);
    m_btnKurzschl->setEnabled(v.kurzschlEnabled);
    m_btnVerzKurzschl->setEnabled(v.verzKurzschlEnabled);
    m_slChangeCurrent->setValue(v.sliderPosition);
    m_slChangeCurrent->setEnabled(v.sliderEnabled);
    m_chkUnsymm->setChecked(v.unsymmChecked);
    m_chkUnsymm->setEnabled(v.unsymmEnabled);
    m_chkIdn->setChecked(v.idnChecked);
    m_chkIdn->setEnabled(v.idnEnabled);
    m_lblIeffrel->setText(v.currentRelative);
    m_lblStromwert->setText(v.currentAmperes);
    // For example, a View::bar of 85 becomes 8500 on the bar's scaled range.
    m_pbStromanzeige->setValue(static_cast<int>(v.bar * kBarScale));
    m_imgI1Over->setVisible(v.overRange);
}
