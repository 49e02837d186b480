// One number for one kind of fault: every guarded routine shows a caught exception that is no
// run-time error of the program's own as error 51, and a run-time error with its own number.

#include "demofixture.h"

#include "main_control/pagecontext.h"
#include "main_control/tests/marventtestpeer.h"
#include "platform/messageservice.h"
#include "platform/vb.h"
#include "simulation_panels/stromdemocore.h"

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

// Opens to the test the page context that Marvent keeps, so the two main-control guards can be
// called on it directly.
struct MarventTestPeer::Guarded {
    static PageContext& context(Marvent& c) { return c.context(); }
};

// Runs the guarded routines of the simulation window and of the current simulation under the title
// "Probe", the title each shown message is checked for.
struct GuardedTestPeer {
    static void run(frmSimulation& w, const std::function<void()>& fn) { w.guarded("Probe", fn); }
    static void run(StromDemoCore& c, const std::function<void()>& fn) { c.guarded("Probe", fn); }
};

namespace {

using Guard = std::function<void(const std::function<void()>&)>;

// Makes the inherited guarded routine of CDataLayer public, so the test can call it on a plain
// instance.
class ExposedDataLayer : public CDataLayer {
public:
    using CDataLayer::guarded;
};

class GuardedErrors : public DemoProjectTest {
protected:
    void SetUp() override
    {
        // If the base fixture fails, setup stops here, before a window is built on a host that may
        // not exist.
        ASSERT_NO_FATAL_FAILURE(DemoProjectTest::SetUp());
        simulation = std::make_unique<frmSimulation>(simulationHost());
    }
    void TearDown() override
    {
        // The window is destroyed before the base teardown, while the simulation host it was built
        // with still exists.
        simulation.reset();
        DemoProjectTest::TearDown();
    }

    std::unique_ptr<frmSimulation> simulation;
    ExposedDataLayer layer;
    StromDemoCore currents;
};

} // namespace

// Crosses six guards with three faults, eighteen runs in all. Each run must show exactly one
// message titled "Probe" whose text starts with the fault kind's number, e.g. "Error(6): Overflow"
// for the standard overflow error and "Error(51): std::bad_alloc" for a failed allocation.
TEST_F(GuardedErrors, EachGuardShowsTheNumberOfTheFaultsKind)
{
    PageContext& context = MarventTestPeer::Guarded::context(control);
    const struct {
        const char* name;
        Guard run;
    } guards[] = {
        {"MessageService::showError",
         [](const std::function<void()>& fn) {
             // The baseline guard catches any std::exception itself and passes it to
             // MessageService, so the service's own mapping is held to the same table as the
             // wrapped routines.
             try {
                 fn();
             } catch (const std::exception& e) {
                 MessageService::instance().showError(QStringLiteral("Probe"), e);
             }
         }},
        {"main control", [&](const std::function<void()>& fn) { context.guarded(QStringLiteral("Probe"), fn); }},
        {"main control, counted lines",
         [&](const std::function<void()>& fn) {
             // Only the start of the text is compared, so text that guardedAt adds after the
             // number and message may differ.
             const int line = 2;
             context.guardedAt(QStringLiteral("Probe"), line, fn);
         }},
        {"breaker data layer", [&](const std::function<void()>& fn) { layer.guarded("Probe", fn); }},
        {"current simulation", [&](const std::function<void()>& fn) { GuardedTestPeer::run(currents, fn); }},
        {"simulation window", [&](const std::function<void()>& fn) { GuardedTestPeer::run(*simulation, fn); }},
    };
    const struct {
        const char* name;
        std::function<void()> fault;
        QString shown;
    } faults[] = {
        {"library exception", [] { throw std::runtime_error("disk on fire"); }, QStringLiteral("Error(51): disk on fire")},
        {"out of memory", [] { throw std::bad_alloc(); }, QStringLiteral("Error(51): std::bad_alloc")},
        {"run-time error", [] { throw vb::VbError::standard(vb::ErrOverflow); }, QStringLiteral("Error(6): Overflow")},
    };
    for (const auto& guard : guards) {
        for (const auto& fault : faults) {
            // Clearing first limits the count to this one run's messages.
            messages.clear();
            guard.run(fault.fault);
            // ASSERT stops this pair before the first message is indexed when none was shown.
            ASSERT_EQ(messages.count(), 1) << guard.name << " / " << fault.name;
            EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Probe")) << guard.name << " / " << fault.name;
            EXPECT_TRUE(messages.messages()[0].text.startsWith(fault.shown))
                << guard.name << " / " << fault.name << ": " << messages.messages()[0].text.toStdString();
        }
    }
}
