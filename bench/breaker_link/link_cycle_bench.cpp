// A full receive cycle (16 blocks and the cycle end) of clsLSCom against the simulated trip unit
// paced like the real line (19200 baud, 11 bits per character), and the reply latency per byte.
//
// Figures printed:
//   cycle_ms      mean time between two cycles handed to the owner
//   wire_ms       the pure wire time of one cycle: 194 characters of 11 bits at 19200 baud
//   ratio         cycle_ms / wire_ms (goal: at most 1.10)
//   reply_p99_us  99th percentile of the time from the simulator writing a byte to it reading the
//                 link's answer (goal: under 1000 µs); it includes the pty's transport both ways,
//                 so the link's own share is smaller still
//   BM_LinkOwnReplyLatency  the link's own time from its port event to the answer written, taken
//                 from its trace lines (building them makes this figure conservative)
//   BM_LinkStepPerByte  the link's own work per received byte (state machine, events, trace
//                 checks), fed without a port: the CPU share of the reply latency
//   BM_BarePtyEcho  the same round trip with a bare echo in place of the link: the pty's and the
//                 event loop's share of reply_p99_us on this machine

#include "bench/summary/benchsummary.h"
#include "breaker_link/clslscom.h"
#include "testsupport/eventloop.h"
#include "testsupport/simtripunit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using testsupport::SimTripUnit;

namespace {

constexpr int kCharsPerCycle = 16 * 12 + 2;

// The last measured cycle, for the summary rows (negative: not measured).
double cycleRatio = -1;
double replyP99Us = -1;

void BM_ReceiveCycleAtLineSpeed(benchmark::State& state)
{
    SimTripUnit sim;
    sim.setPaced(true);
    clsLSCom link;  // tracing switched on (the default), nobody listening
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> cycleEnds;
    QObject::connect(&link, &clsLSCom::Datenuebernahme, [&](LSBlockMatrix&) { cycleEnds.push_back(clock.nsecsElapsed()); });
    int opens = 0;
    QObject::connect(&link, &clsLSCom::OnCommState2, [&](ComState s) { opens += s == comPortOpen ? 1 : 0; });
    link.setDevicePath(sim.devicePath());
    link.InitialisiereSendeBuffer();
    link.setCommState(true);
    sim.start();

    // Warm up: handshake and two cycles.
    if (!testsupport::waitUntil([&] { return cycleEnds.size() >= 2; })) {
        state.SkipWithError("no cycles from the simulated trip unit");
        return;
    }
    sim.setRecordRoundTrips(true);
    sim.clearRoundTrips();

    std::vector<double> cycleMs;
    for (auto _ : state) {
        const size_t target = cycleEnds.size() + 1;
        if (!testsupport::waitUntil([&] { return cycleEnds.size() >= target; })) {
            state.SkipWithError("cycle did not complete");
            return;
        }
        const double ms = double(cycleEnds[target - 1] - cycleEnds[target - 2]) / 1e6;
        cycleMs.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    link.setCommState(false);
    sim.stop();

    std::vector<qint64> rtt(sim.roundTripsNs().begin(), sim.roundTripsNs().end());
    std::sort(rtt.begin(), rtt.end());
    const double p99us = rtt.empty() ? 0.0 : double(rtt[std::min(rtt.size() - 1, rtt.size() * 99 / 100)]) / 1000.0;
    const double p50us = rtt.empty() ? 0.0 : double(rtt[rtt.size() / 2]) / 1000.0;
    double mean = 0;
    for (double v : cycleMs)
        mean += v;
    mean /= std::max<size_t>(1, cycleMs.size());
    const double wireMs = double(kCharsPerCycle) * double(SimTripUnit::CharTimeNs) / 1e6;

    state.counters["cycle_ms"] = mean;
    state.counters["wire_ms"] = wireMs;
    state.counters["ratio"] = mean / wireMs;
    state.counters["reply_p50_us"] = p50us;
    state.counters["reply_p99_us"] = p99us;
    state.counters["reinits"] = opens - 1;
    cycleRatio = mean / wireMs;
    replyP99Us = p99us;
    std::printf("receive cycle: %.2f ms mean over %zu cycles, wire time %.2f ms, ratio %.3f (goal <= 1.10)\n", mean,
                cycleMs.size(), wireMs, mean / wireMs);
    std::printf("reply latency per byte: p50 %.0f us, p99 %.0f us over %zu bytes (goal p99 < 1000 us)\n", p50us,
                p99us, rtt.size());
}

void BM_LinkOwnReplyLatency(benchmark::State& state)
{
    SimTripUnit sim;
    sim.setPaced(true);
    clsLSCom link;
    QElapsedTimer clock;
    clock.start();
    qint64 eventAt = -1;
    bool sent = false;
    std::vector<qint64> own;
    int cycles = 0;
    QObject::connect(&link, &clsLSCom::Datenuebernahme, [&](LSBlockMatrix&) { ++cycles; });
    QObject::connect(&link, &clsLSCom::Trace, [&](const QString& line) {
        if (line.startsWith(QLatin1String("clsLSCom() -> m_Comm_OnComm(True)"))) {
            eventAt = clock.nsecsElapsed();
            sent = false;
        } else if (line.startsWith(QLatin1String("clsLSCom() -> SendByte"))) {
            sent = true;
        } else if (sent && eventAt >= 0 && line.startsWith(QLatin1String("clsLSCom() -> Restart_Timer"))) {
            // Restart_Timer follows the write of the answer.
            own.push_back(clock.nsecsElapsed() - eventAt);
            eventAt = -1;
            sent = false;
        }
    });
    link.setDevicePath(sim.devicePath());
    link.setCommState(true);
    sim.start();
    for (auto _ : state) {
        const int target = cycles + 1;
        if (!testsupport::waitUntil([&] { return cycles >= target; })) {
            state.SkipWithError("cycle did not complete");
            return;
        }
    }
    link.setCommState(false);
    sim.stop();
    std::sort(own.begin(), own.end());
    if (own.empty())
        return;
    const double p50 = double(own[own.size() / 2]) / 1000.0;
    const double p99 = double(own[own.size() * 99 / 100]) / 1000.0;
    state.counters["own_p50_us"] = p50;
    state.counters["own_p99_us"] = p99;
    std::printf("link's own reply latency (port event to answer written): p50 %.1f us, p99 %.1f us over %zu bytes\n",
                p50, p99, own.size());
}

void BM_LinkStepPerByte(benchmark::State& state)
{
    clsLSCom link;
    int delivered = 0;
    QObject::connect(&link, &clsLSCom::Datenuebernahme, [&](LSBlockMatrix&) { ++delivered; });
    link.processInput(QByteArray::fromHex("010a"));
    // One cycle as the trip unit sends it, each check byte computed against the page answers.
    QByteArray cycle;
    int page = 0;
    const int rotation[8] = {1, 2, 5, 5, 5, 6, 7, 0};
    for (int b = 0; b < 16; ++b) {
        const QByteArray block = QByteArray::fromHex("8012345678").replace(0, 1, QByteArray(1, char(0x80 | b)));
        quint8 check = quint8(0x10 + page);
        for (char c : block)
            check ^= quint8(c);
        cycle += block + QByteArray(1, char(check));
        page = rotation[page];
    }
    cycle += char(0x3F);
    qint64 bytes = 0;
    for (auto _ : state) {
        link.processInput(cycle);
        bytes += cycle.size();
    }
    state.counters["ns_per_byte"] = benchmark::Counter(double(bytes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    if (delivered == 0)
        state.SkipWithError("no cycle was delivered");
}

void BM_BarePtyEcho(benchmark::State& state)
{
    testsupport::PtyPair pty;
    const int fd = ::open(pty.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    ::tcsetattr(fd, TCSANOW, &tio);
    QSocketNotifier notifier(fd, QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [fd] {
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0 && ::write(fd, buf, size_t(n)) != n)
            std::perror("echo");
    });
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> rtt;
    for (auto _ : state) {
        const qint64 t0 = clock.nsecsElapsed();
        pty.writeMaster(QByteArray(1, 'x'));
        if (!testsupport::waitUntil([&] { return pty.pendingCount() > 0; })) {
            state.SkipWithError("no echo");
            break;
        }
        pty.readMaster();
        rtt.push_back(clock.nsecsElapsed() - t0);
    }
    ::close(fd);
    std::sort(rtt.begin(), rtt.end());
    if (rtt.empty())
        return;
    state.counters["echo_p50_us"] = double(rtt[rtt.size() / 2]) / 1000.0;
    state.counters["echo_p99_us"] = double(rtt[rtt.size() * 99 / 100]) / 1000.0;
    std::printf("bare pty echo round trip: p50 %.0f us, p99 %.0f us over %zu bytes\n", double(rtt[rtt.size() / 2]) / 1000.0,
                double(rtt[rtt.size() * 99 / 100]) / 1000.0, rtt.size());
}

BENCHMARK(BM_LinkOwnReplyLatency)->Iterations(benchsummary::iterations(30))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkStepPerByte);
BENCHMARK(BM_BarePtyEcho)->Iterations(benchsummary::iterations(10000))->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The link needs no display: an event loop is all.
    QCoreApplication app(argc, argv);
    // TESSIK_BENCH_CYCLES sets the number of measured cycles (default 100; 1000 run ~2 minutes).
    const int cycles = qEnvironmentVariableIsSet("TESSIK_BENCH_CYCLES") ? qEnvironmentVariableIntValue("TESSIK_BENCH_CYCLES") : 100;
    benchmark::RegisterBenchmark("BM_ReceiveCycleAtLineSpeed", BM_ReceiveCycleAtLineSpeed)
        ->Iterations(benchsummary::iterations(std::max(1, cycles)))
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    return benchsummary::run(argc, argv, [] {
        if (cycleRatio < 0)
            return;
        benchsummary::row("breaker_link: receive cycle / wire time", benchsummary::number(cycleRatio), "<= 1.10");
        benchsummary::row("breaker_link: reply latency p99", benchsummary::number(replyP99Us) + " us", "< 1000 us");
    });
}
