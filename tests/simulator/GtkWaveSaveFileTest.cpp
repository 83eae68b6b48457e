// The GTKWave save file written beside a pin trace: its name, the lines it
// shows, a zoom that takes in the whole run, and the run's end read from the
// trace.
#include "simulator/core/GtkWaveSaveFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <regex>

using namespace veldrin::sim;

namespace {

double ZoomOf(const std::string& save) {
    std::smatch zoom;
    std::regex_search(save, zoom, std::regex(R"(\n\*(-?[0-9.]+) )"));
    return zoom.empty() ? 0.0 : std::stod(zoom[1]);
}

} // namespace

class GtkWaveSaveFileTest : public QObject {
    Q_OBJECT

private slots:
    void SitsBesideTheTrace() {
        QCOMPARE(GtkWaveSavePath("trace.vcd"), std::string("trace.gtkw"));
        QCOMPARE(GtkWaveSavePath("/tmp/run.1.vcd"), std::string("/tmp/run.1.gtkw"));
        QCOMPARE(GtkWaveSavePath("pins"), std::string("pins.gtkw"));
        QCOMPARE(GtkWaveSavePath(".vcd"), std::string(".vcd.gtkw"));
    }

    void ShowsEAndRSTheBusAndTheBusyFlagOfThatTrace() {
        const std::string save = GtkWaveSaveText("/home/u/trace.vcd", 3'000'000'000);
        QVERIFY(save.find("[dumpfile] \"/home/u/trace.vcd\"\n") != std::string::npos);
        QVERIFY(save.find("[timestart] 0\n") != std::string::npos);
        QVERIFY(save.find("@28\nemulated_module.bus.E\nemulated_module.bus.RS\n"
                          "@22\nemulated_module.bus.D[7:0]\n") != std::string::npos);
        // The busy flag and the address counter beside them.
        QVERIFY(save.find("@28\nemulated_module.controller.BF\n"
                          "@22\nemulated_module.controller.AC[6:0]\n") != std::string::npos);
    }

    // GTKWave's zoom is a power of two: a run four times as long is two
    // steps further out. At 3 s it is what GTKWave's own Zoom Full gives in
    // that window (-29.85), a little further out.
    void ZoomTakesInTheWholeRun() {
        const double threeSeconds = ZoomOf(GtkWaveSaveText("t.vcd", 3'000'000'000));
        const double twelveSeconds = ZoomOf(GtkWaveSaveText("t.vcd", 12'000'000'000));
        QVERIFY2(threeSeconds < -29.85 && threeSeconds > -30.0,
                 std::to_string(threeSeconds).c_str());
        QCOMPARE(twelveSeconds, threeSeconds - 2.0);
    }

    void TheRunEndsAtTheTracesLastTimestamp() {
        QTemporaryDir folder;
        const std::string trace = folder.filePath(QStringLiteral("t.vcd")).toStdString();
        std::ofstream(trace) << "$timescale 1 ns $end\n#0\n$dumpvars\n0e\n$end\n#1500\n1e\n"
                                "b00111000 d\n#73401702\n0e\n";
        QCOMPARE(LastTraceTime(trace), std::optional<std::int64_t>(73'401'702));
        QCOMPARE(LastTraceTime(folder.filePath(QStringLiteral("none.vcd")).toStdString()),
                 std::optional<std::int64_t>());
    }
};

QTEST_APPLESS_MAIN(GtkWaveSaveFileTest)
#include "GtkWaveSaveFileTest.moc"
