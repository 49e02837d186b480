// What all eight controls share: tooltip texts, the delayed tooltip object and its error box,
// the empty frame, and the delayed tooltip itself.

#include "param_controls/ixoircontrol.h"
#include "param_controls/ixoparamcontrol.h"
#include "param_controls/kyri2tcontrol.h"
#include "param_controls/kyrircontrol.h"
#include "param_controls/kyrparamcontrol.h"
#include "param_controls/kyrparamvalcontrol.h"
#include "param_controls/kyrstromcontrol.h"
#include "param_controls/kyrstromvalcontrol.h"
#include "param_controls/tooltipclass.h"
#include "platform/vb.h"
#include "testsupport/eventloop.h"
#include "testsupport/messagerecorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

using pelmora::ParamControlBase;
using pelmora::ToolTipClass;

namespace {

// A part with its own tooltip: the number of the text it carries, and whether the delayed tooltip
// object registers it as a tool.
struct Part {
    const char* name;
    int text;
    bool tool;
};

struct Kind {
    const char* name;
    std::function<std::unique_ptr<ParamControlBase>()> make;
    // Set_ToolTipText with one or two texts (the second is ignored by one-text controls).
    std::function<void(ParamControlBase&, const QString&, const QString&)> setTip;
    std::function<void(ParamControlBase&, QWidget*)> initTip;
    std::function<void(ParamControlBase&, bool)> setVisible;  // empty where there is no empty frame
    const char* contentFrame;
    std::vector<Part> parts;
};

template <typename T>
Kind oneText(const char* name, const char* frame, std::vector<Part> parts)
{
    return {name,
            [] { return std::make_unique<T>(); },
            [](ParamControlBase& c, const QString& a, const QString&) { static_cast<T&>(c).Set_ToolTipText(a); },
            [](ParamControlBase& c, QWidget* w) { static_cast<T&>(c).Initialize_Tooltip(w); },
            [](ParamControlBase& c, bool v) { static_cast<T&>(c).Set_VisibleState(v); },
            frame,
            std::move(parts)};
}

template <typename T>
Kind twoTexts(const char* name, std::vector<Part> parts)
{
    return {name,
            [] { return std::make_unique<T>(); },
            [](ParamControlBase& c, const QString& a, const QString& b) { static_cast<T&>(c).Set_ToolTipText(a, b); },
            [](ParamControlBase& c, QWidget* w) { static_cast<T&>(c).Initialize_Tooltip(w); },
            {},
            nullptr,
            std::move(parts)};
}

std::vector<Kind> allKinds()
{
    return {
        oneText<IxoIrControl>("IxoIrControl", "frParam",
                              {{"frParam", 1, true},
                               {"lblParamAbs", 1, false},
                               {"frParamInd", 1, true},
                               {"frParamTyp", 1, true},
                               {"slLSParam", 1, true}}),
        oneText<IxoParamControl>("IxoParamControl", "frParam",
                                 {{"frParam", 1, true},
                                  {"lblParamAbs", 1, false},
                                  {"frParamInd_0", 1, true},
                                  {"frParamTyp_0", 1, true},
                                  {"slLSParam", 1, true}}),
        oneText<KyrIrControl>("KyrIrControl", "frParam",
                              {{"frParam", 1, true}, {"pbParam", 1, true}, {"lblParamAbs", 1, false}, {"frIr", 1, true}}),
        oneText<KyrParamControl>("KyrParamControl", "frParam",
                                 {{"frParam", 1, true},
                                  {"pbParam", 1, true},
                                  {"lblParamVal", 1, false},
                                  {"frIi", 1, true},
                                  {"frIsd", 1, true},
                                  {"frIdn", 1, true},
                                  {"frTr", 1, true},
                                  {"frTsd", 1, true},
                                  {"frTvdn", 1, true}}),
        oneText<KyrI2tControl>("KyrI2tControl", "frParam", {{"frParam", 1, true}, {"frI2t", 1, true}, {"chkI2T", 1, true}}),
        oneText<KyrStromControl>("KyrStromControl", "frIeff",
                                 {{"frIeff", 1, true},
                                  {"sliderIeff", 1, false},
                                  {"lblStromWertRel", 1, false},
                                  {"lblStromWertAbs", 1, false},
                                  {"pbStromWert", 1, true},
                                  {"ImgIOver", 1, false}}),
        twoTexts<KyrParamValControl>("KyrParamValControl", {{"txtParamVal", 1, true}, {"txtParamValAbs", 2, true}}),
        twoTexts<KyrStromValControl>("KyrStromValControl", {{"txtStromwertRel", 1, true}, {"txtStromWertAbs", 2, true}}),
    };
}

QWidget* part(ParamControlBase& c, const char* name)
{
    QWidget* w = c.findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

TEST(PelmoraCommonPattern, TooltipTextsAndTheDelayedTooltipObject)
{
    testsupport::MessageRecorder recorder;
    QWidget host;
    for (const Kind& k : allKinds()) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<ParamControlBase> c = k.make();
        c->setParent(&host);
        EXPECT_EQ(c->toolTipObject(), nullptr);
        const QString texts[3] = {QString(), QStringLiteral("first tip"), QStringLiteral("second tip")};

        k.setTip(*c, texts[1], texts[2]);
        for (const Part& p : k.parts)
            EXPECT_EQ(part(*c, p.name)->toolTip(), texts[p.text]) << p.name;
        // Empty texts clear the parts' own tips but keep the stored texts.
        k.setTip(*c, QString(), QString());
        for (const Part& p : k.parts)
            EXPECT_EQ(part(*c, p.name)->toolTip(), QString()) << p.name;

        k.setTip(*c, texts[1], texts[2]);
        k.initTip(*c, &host);
        ToolTipClass* tip = c->toolTipObject();
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->window(), &host);
        EXPECT_EQ(tip->initialDelay(), 200);
        EXPECT_EQ(tip->autoPopDelay(), 10000);
        EXPECT_EQ(tip->reshowDelay(), 500);
        // The tools carry the stored texts and no other part is a tool; the parts' own tips are
        // blank again, so a part without a tool shows no tip at all.
        const auto tools = std::count_if(k.parts.begin(), k.parts.end(), [](const Part& p) { return p.tool; });
        EXPECT_EQ(tip->toolCount(), tools);
        for (const Part& p : k.parts) {
            QWidget* w = part(*c, p.name);
            EXPECT_EQ(w->toolTip(), QString()) << p.name;
            EXPECT_EQ(tip->toolText(w), p.tool ? texts[p.text] : QString()) << p.name;
        }
        EXPECT_EQ(recorder.count(), 0);

        // The object goes with its control.
        QPointer<ToolTipClass> watched(tip);
        c.reset();
        EXPECT_TRUE(watched.isNull());
    }
}

TEST(PelmoraCommonPattern, TooltipSetupWithoutAWindowShowsTheErrorBoxOnce)
{
    for (const Kind& k : allKinds()) {
        SCOPED_TRACE(k.name);
        testsupport::MessageRecorder recorder;
        std::unique_ptr<ParamControlBase> c = k.make();
        k.setTip(*c, QStringLiteral("tip"), QStringLiteral("tip 2"));
        k.initTip(*c, nullptr);
        ASSERT_EQ(recorder.count(), 1);
        EXPECT_EQ(recorder.messages().at(0).title, QStringLiteral("Initialize_Tooltip"));
        EXPECT_EQ(recorder.messages().at(0).text,
                  vb::errorText(vb::ErrObjectVariableNotSet, vb::VbError::standardDescription(vb::ErrObjectVariableNotSet), 1002));
        EXPECT_EQ(recorder.messages().at(0).style, vb::vbOKOnly);
        // What was set up so far stays; the parts keep their own tips and the control works on.
        ASSERT_NE(c->toolTipObject(), nullptr);
        EXPECT_EQ(c->toolTipObject()->toolCount(), 0);
        EXPECT_EQ(part(*c, k.parts.front().name)->toolTip(), QStringLiteral("tip"));
    }
}

TEST(PelmoraCommonPattern, VisibleStateSwapsContentAndEmptyFrame)
{
    for (const Kind& k : allKinds()) {
        if (!k.setVisible)
            continue;
        SCOPED_TRACE(k.name);
        std::unique_ptr<ParamControlBase> c = k.make();
        QWidget* content = part(*c, k.contentFrame);
        QWidget* empty = part(*c, "frLeer");
        EXPECT_FALSE(content->isHidden());
        EXPECT_TRUE(empty->isHidden());
        EXPECT_EQ(content->geometry(), empty->geometry());
        k.setVisible(*c, false);
        EXPECT_TRUE(content->isHidden());
        EXPECT_FALSE(empty->isHidden());
        k.setVisible(*c, true);
        EXPECT_FALSE(content->isHidden());
        EXPECT_TRUE(empty->isHidden());
    }
}

// ---------------------------------------------------------------------------------------------

void send(QWidget* w, QEvent::Type type)
{
    QEvent e(type);
    QApplication::sendEvent(w, &e);
}

TEST(PelmoraToolTipClass, ShowsAfterTheWakeUpDelayAndFollowsThePointer)
{
    QWidget window;
    window.resize(200, 200);
    auto* outer = new QWidget(&window);
    outer->setGeometry(0, 0, 150, 150);
    auto* inner = new QWidget(outer);
    inner->setGeometry(10, 10, 50, 50);
    // The window stays unshown so that only the events sent here move the pointer.

    constexpr int kWakeUpMs = 200;
    ToolTipClass tip;
    tip.Create(&window, -1, -1);
    tip.SetInitialDelay(kWakeUpMs);
    tip.SetAutoPopDelay(10000);
    tip.SetReshowDelay(500);
    tip.AddTool(outer, QStringLiteral("outer tip"), 0);
    tip.AddTool(inner, QStringLiteral("inner tip"), 0);

    QElapsedTimer clock;
    clock.start();
    send(outer, QEvent::Enter);
    send(inner, QEvent::Enter);
    EXPECT_EQ(tip.activeTool(), inner);
    EXPECT_FALSE(tip.isTipShown());
    ASSERT_TRUE(testsupport::waitUntil([&] { return tip.isTipShown(); }, 60000));
    // Not before the delay: the wake-up is a coarse timer, which may fire up to 5 % (10 ms) early;
    // the bound leaves four times that.
    EXPECT_GE(clock.elapsed(), kWakeUpMs * 8 / 10);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("inner tip"));

    // Back on the outer part: its tip follows.
    send(inner, QEvent::Leave);
    EXPECT_EQ(tip.activeTool(), outer);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tip.isTipShown(); }, 60000));
    EXPECT_EQ(QToolTip::text(), QStringLiteral("outer tip"));

    send(outer, QEvent::Leave);
    EXPECT_EQ(tip.activeTool(), nullptr);
    EXPECT_FALSE(tip.isTipShown());
    testsupport::spin(300);
    EXPECT_FALSE(tip.isTipShown());
}

// Tips carry texts of the device database: Qt shows a tip whose first line looks like markup as
// markup, so such a text reaches Qt as markup that shows it literally, with its direction marks
// marked; a plain tip is given as it is.
TEST(PelmoraToolTipClass, ATipShowsItsTextLiterally)
{
    const auto shownOf = [](const QString& tip) {
        if (!Qt::mightBeRichText(tip))
            return tip;
        QTextDocument doc;
        doc.setHtml(tip);
        return doc.toPlainText();
    };
    struct Case { QString text; QString shown; };
    const Case cases[] = {
        {QStringLiteral("Setting of the delay"), QStringLiteral("Setting of the delay")},
        {QStringLiteral("<b>In</b> & <img src=\"in.png\">"), QStringLiteral("<b>In</b> & <img src=\"in.png\">")},
        {QStringLiteral("<i>Ir</i>\u200F\nsecond line"), QStringLiteral("<i>Ir</i>\uFFFD\nsecond line")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(shownOf(pelmora::plainToolTip(c.text)), c.shown);
    }
    EXPECT_EQ(pelmora::plainToolTip(cases[0].text), cases[0].text);

    // The delayed tip gives Qt the same.
    QWidget window;
    auto* part = new QWidget(&window);
    ToolTipClass tip;
    tip.Create(&window, -1, -1);
    tip.SetInitialDelay(0);
    tip.AddTool(part, cases[1].text, 0);
    send(part, QEvent::Enter);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tip.isTipShown(); }, 60000));
    EXPECT_EQ(shownOf(QToolTip::text()), cases[1].shown);
    send(part, QEvent::Leave);
}

TEST(PelmoraToolTipClass, RefusesMissingWindowToolAndNegativeDelays)
{
    auto errorOf = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const vb::VbError& e) {
            return e.number();
        }
        return 0;
    };
    QWidget w;
    ToolTipClass tip;
    EXPECT_EQ(errorOf([&] { tip.AddTool(&w, QStringLiteral("x")); }), vb::ErrInvalidProcedureCall);
    EXPECT_EQ(errorOf([&] { tip.Create(nullptr); }), vb::ErrObjectVariableNotSet);
    tip.Create(&w);
    EXPECT_EQ(errorOf([&] { tip.AddTool(nullptr, QStringLiteral("x")); }), vb::ErrObjectVariableNotSet);
    EXPECT_EQ(errorOf([&] { tip.SetInitialDelay(-1); }), vb::ErrInvalidProcedureCall);
    EXPECT_EQ(tip.initialDelay(), ToolTipClass::kWakeUpDelayMs);
    // A tool that goes away is forgotten.
    auto* gone = new QWidget(&w);
    tip.AddTool(gone, QStringLiteral("x"));
    EXPECT_EQ(tip.toolCount(), 1);
    delete gone;
    EXPECT_EQ(tip.toolCount(), 0);
}

} // namespace
