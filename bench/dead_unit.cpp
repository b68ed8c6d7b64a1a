// What a dead unit costs the live ones. cpmlink-host of the build watches three units on
// cpmlink-sim, paced at the line speed, twice at the same time on two simulators: once with all
// three answering, once with one that never answers. Each run's summary gives its data
// exchanges (the exchanges that were neither mode changes nor failed: the reads that brought
// values) per second; in the dead run they all went to the live units. The figure is
//
//   dead run's data exchanges per second / all-answering run's data exchanges per second
//
// that is, how much of the line the live units keep when one of three is dead; the host parks
// the dead unit (left out of the cyclic reads, tried again after a period that doubles). Also
// shown, for information: the same per live unit (the dead run's over two units, the other's
// over three).
//
//   dead_unit [--seconds S] [--rounds R] [--baud B] [--json FILE] [--host PATH]
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Run {
    QString name;
    QStringList simArgs;
    QProcess process;
    QJsonObject summary;
    double dataPerSecond = 0;
};

// The reads that brought values: no mode change, no failure. A refused mode change is counted
// among the mode changes and the mode refusals both.
double dataExchanges(const QJsonObject &s) {
    auto n = [&s](const char *key) { return s.value(QLatin1String(key)).toDouble(); };
    return n("exchanges") - n("mode_changes") - n("retries") - n("give_ups");
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) {
        return QStringLiteral("?");
    }
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    double seconds = 120;
    int rounds = 1;
    int baud = 9600;
    QString jsonPath;
    QString host = QCoreApplication::applicationDirPath() + QStringLiteral("/cpmlink-host");
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &k = args[i];
        const QString &v = args[i + 1];
        if (k == QLatin1String("--seconds")) {
            seconds = v.toDouble();
        } else if (k == QLatin1String("--rounds")) {
            rounds = v.toInt();
        } else if (k == QLatin1String("--baud")) {
            baud = v.toInt();
        } else if (k == QLatin1String("--json")) {
            jsonPath = v;
        } else if (k == QLatin1String("--host")) {
            host = v;
        } else {
            std::fprintf(stderr, "dead_unit: unknown option %s\n", qPrintable(k));
            return 2;
        }
    }
    if ((args.size() - 1) % 2 != 0 || seconds <= 0 || rounds < 1) {
        std::fprintf(stderr, "usage: dead_unit [--seconds S] [--rounds R] [--baud B] "
                             "[--json FILE] [--host PATH]\n");
        return 2;
    }
    if (!QFileInfo::exists(host)) {
        std::fprintf(stderr, "dead_unit: %s is missing\n", qPrintable(host));
        return 1;
    }

    const QString loadStart = loadAverage();
    QJsonArray roundsJson;
    std::vector<double> ratios;
    std::vector<double> perUnitRatios;
    for (int round = 1; round <= rounds; ++round) {
        Run all;
        all.name = QStringLiteral("all answer");
        Run dead;
        dead.name = QStringLiteral("unit 1 dead");
        dead.simArgs << QStringLiteral("--dead-units=1");
        for (Run *r : {&all, &dead}) {
            QStringList a = {QStringLiteral("watch"),
                             QStringLiteral("0:DM0:10"),
                             QStringLiteral("1:DM0:10"),
                             QStringLiteral("2:DM0:10"),
                             QStringLiteral("--baud"),
                             QString::number(baud),
                             QStringLiteral("--seconds"),
                             QString::number(seconds),
                             QStringLiteral("--refresh-ms"),
                             QStringLiteral("3600000"),
                             QStringLiteral("--json"),
                             QStringLiteral("--sim-args"),
                             (QStringList{QStringLiteral("--pace"), QStringLiteral("--baud"),
                                          QString::number(baud)} +
                              r->simArgs)
                                 .join(QLatin1Char(' '))};
            r->process.setProcessChannelMode(QProcess::SeparateChannels);
            r->process.start(host, a);
        }
        bool ok = true;
        for (Run *r : {&all, &dead}) {
            r->process.waitForFinished(int(seconds * 1000) + 60000);
            const QList<QByteArray> lines = r->process.readAllStandardOutput().split('\n');
            for (const QByteArray &line : lines) {
                const QJsonObject o = QJsonDocument::fromJson(line).object();
                if (o.value(QStringLiteral("event")).toString() == QLatin1String("summary")) {
                    r->summary = o;
                }
            }
            const double elapsed = r->summary.value(QStringLiteral("elapsed_s")).toDouble();
            if (r->summary.isEmpty() || elapsed <= 0) {
                std::fprintf(stderr, "dead_unit: the run '%s' gave no summary:\n%s\n",
                             qPrintable(r->name), r->process.readAllStandardError().constData());
                ok = false;
                continue;
            }
            r->dataPerSecond = dataExchanges(r->summary) / elapsed;
        }
        if (!ok || all.dataPerSecond <= 0) {
            return 1;
        }
        const double ratio = dead.dataPerSecond / all.dataPerSecond;
        const double perUnit = (dead.dataPerSecond / 2) / (all.dataPerSecond / 3);
        ratios.push_back(ratio);
        perUnitRatios.push_back(perUnit);
        QJsonObject rj;
        for (Run *r : {&all, &dead}) {
            QJsonObject s = r->summary;
            s[QStringLiteral("data_exchanges_per_s")] = r->dataPerSecond;
            rj[r == &all ? QStringLiteral("all") : QStringLiteral("dead")] = s;
            std::printf("round %d, %-12s %7.2f data exchanges/s (%g exchanges, %g time-outs, "
                        "%g mode changes in %.1f s)\n",
                        round, qPrintable(r->name + QLatin1Char(':')), r->dataPerSecond,
                        s.value(QStringLiteral("exchanges")).toDouble(),
                        s.value(QStringLiteral("timeouts")).toDouble(),
                        s.value(QStringLiteral("mode_changes")).toDouble(),
                        s.value(QStringLiteral("elapsed_s")).toDouble());
        }
        rj[QStringLiteral("ratio")] = ratio;
        rj[QStringLiteral("per_live_unit_ratio")] = perUnit;
        roundsJson.append(rj);
        std::printf("round %d: the live units keep %.1f %% of the line's data exchanges "
                    "(%.2f× per live unit)\n",
                    round, 100 * ratio, perUnit);
    }

    QJsonObject out;
    out[QStringLiteral("seconds")] = seconds;
    out[QStringLiteral("baud")] = baud;
    out[QStringLiteral("rounds")] = roundsJson;
    out[QStringLiteral("ratio")] = median(ratios);
    out[QStringLiteral("per_live_unit_ratio")] = median(perUnitRatios);
    out[QStringLiteral("load_avg_start")] = loadStart;
    out[QStringLiteral("load_avg_end")] = loadAverage();
    std::printf("median over %d round(s): %.1f %% (goal: at least 90 %%)\n", rounds,
                100 * median(ratios));
    if (!jsonPath.isEmpty()) {
        QFile f(jsonPath);
        if (!f.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "dead_unit: cannot write %s\n", qPrintable(jsonPath));
            return 1;
        }
        f.write(QJsonDocument(out).toJson());
    }
    return 0;
}
