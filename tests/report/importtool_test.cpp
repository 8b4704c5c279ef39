#include "store/stationimport_test.h"
#include "support/pgcluster.h"
#include "support/sandbox.h"
#include "support/smalldisk.h"
#include "support/testmain.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {
struct ToolRun
{
    int code = -1;
    QString out, err;
};

ToolRun tool(const char *program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QString::fromUtf8(program), args);
    ToolRun r;
    if (!p.waitForFinished(30000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The three numbers of an import summary, in order.
QList<int> numbers(const QString &summary)
{
    QList<int> out;
    const int colon = summary.lastIndexOf(u':');
    for (auto it = QRegularExpression("\\d+").globalMatch(summary.mid(colon)); it.hasNext();)
        out << it.next().captured().toInt();
    return out;
}

const QList<StandShooter> kStand{{"O'Brien", "Jürgen \"Jo\"", 1, 5, 7}, {"Müller", "Ä'; --", 1, 3, 1}};

// English system or driver texts must not reach the user.
const QRegularExpression kEnglish("No such|denied|not a database|unable|[Ee]rror|FATAL|connection");
} // namespace

class ImportToolTest : public QObject
{
    Q_OBJECT
private slots:
    // Into a local data folder: the summary on standard output, twice the same
    // stand adds nothing; every refusal exits with 2, a German message and the
    // target folder unchanged.
    void localFolder_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");   // empty: success
        QTest::newRow("stand merged twice") << "" << "";
        QTest::newRow("broken results file") << "broken" << "ReakData.sqlite";
        QTest::newRow("target folder missing") << "no target" << "ist nicht vorhanden";
        QTest::newRow("no stand folder given") << "no from" << "--from";
        QTest::newRow("folder and server at once") << "both" << "nicht beides";
        QTest::newRow("server without database") << "half server" << "--dbname";
        QTest::newRow("password in the address") << "password" << "~/.pgpass";
        QTest::newRow("unknown option") << "unknown" << "--von";
        QTest::newRow("empty data folder name") << "empty data" << "--data ist leer";
        QTest::newRow("stand folder given twice") << "two froms" << "--from ist mehrfach";
        QTest::newRow("data folder given twice") << "two datas" << "--data ist mehrfach";
        QTest::newRow("server by address and by option") << "two servers" << "--server ist mehrfach";
        QTest::newRow("full disk, empty target folder") << "full disk" << "Datenträger ist voll";
    }
    void localFolder()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        Sandbox box;
        std::unique_ptr<SmallDisk> disk;
        if (fault == "full disk") {
            disk = std::make_unique<SmallDisk>(512);
            if (!disk->isMounted())
                QSKIP("a small file system of its own needs root");
        }
        const QString target = disk ? disk->filePath("ziel") : box.path("ziel"), stand = box.path("stand");
        if (disk)
            QVERIFY(QDir().mkpath(target));   // an empty folder on a full disk
        else
            QVERIFY(makeStand(target, {{"Müller", "Ä'; --", 0, 2, 4}}));
        QVERIFY(makeStand(stand, kStand));
        if (disk)
            disk->fill();
        if (fault == "broken") {
            QFile f(QDir(stand).filePath("ReakData.sqlite"));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("SQLite format 3");
        }
        const auto targetBytes = [&] {
            QByteArray all;
            for (const char *f : {"PersData.sqlite", "VData.sqlite", "ReakData.sqlite"}) {
                QFile file(QDir(target).filePath(f));
                if (file.open(QIODevice::ReadOnly))
                    all += file.readAll();
            }
            return all;
        };
        const QByteArray before = targetBytes();
        QStringList args{"--from", stand, "--data", fault == "no target" ? box.path("fehlt") : target};
        if (fault == "no from")
            args = args.mid(2);
        else if (fault == "both")
            args << "--server" << "127.0.0.1" << "--dbname" << "d" << "--user" << "u";
        else if (fault == "half server")
            args = QStringList{"--from", stand, "--server", "127.0.0.1", "--user", "u"};
        else if (fault == "password")
            args = QStringList{"--from", stand, "postgresql://u:geheim@127.0.0.1:5432/d"};
        else if (fault == "unknown")
            args << "--von" << stand;
        else if (fault == "empty data")
            args = QStringList{"--from", stand, "--data", ""};
        else if (fault == "two froms")
            args << "--from" << box.path("anders");
        else if (fault == "two datas")
            args << "--data" << box.path("anders");
        else if (fault == "two servers")
            args = QStringList{"--from", stand, "postgresql://u@127.0.0.1:5432/d", "--server", "127.0.0.2"};

        const ToolRun first = tool(VR_IMPORT_TOOL, args);
        if (!message.isEmpty()) {
            QCOMPARE(first.code, 2);
            QVERIFY2(first.err.contains(message), qPrintable(first.err));
            QVERIFY2(!first.err.contains(kEnglish), qPrintable(first.err));
            QVERIFY(first.out.isEmpty());
            QCOMPARE(targetBytes(), before);
            if (disk) {
                // No file of the failed import stays to block the next one.
                QCOMPARE(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
                QVERIFY(QFile::remove(disk->filePath("filler")));
                const ToolRun again = tool(VR_IMPORT_TOOL, args);
                QVERIFY2(again.code == 0, qPrintable(again.err));
                QCOMPARE(numbers(again.out), (QList<int>{2, 8, 0}));
            }
            return;
        }
        QCOMPARE(first.code, 0);
        QVERIFY(first.err.isEmpty());
        QCOMPARE(numbers(first.out), (QList<int>{1, 6, 2}));
        const ToolRun second = tool(VR_IMPORT_TOOL, args);
        QCOMPARE(second.code, 0);
        QCOMPARE(numbers(second.out), (QList<int>{0, 0, 8}));
    }

    // An empty server database gets the tables from the import; the export reads
    // the rows back from the server and never writes there.
    void emptyServerDatabase()
    {
        Sandbox box;
        PgCluster cluster;
        if (!cluster.start())
            QSKIP(qPrintable("PostgreSQL-Testserver startet nicht: " + cluster.error()));
        QVERIFY(cluster.createDatabase("importziel"));
        QVERIFY(cluster.createDatabase("leer"));
        const QString stand = box.path("stand");
        QVERIFY(makeStand(stand, kStand));
        const QString uri = QStringLiteral("postgresql://%1@%2:%3/importziel").arg(cluster.userName(), cluster.host()).arg(cluster.port());
        const QStringList byOptions{"--server", cluster.host(), "--port", QString::number(cluster.port()), "--dbname",
                                    "importziel", "--user", cluster.userName()};

        ToolRun r = tool(VR_IMPORT_TOOL, QStringList{"--from", stand} << uri);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(numbers(r.out), (QList<int>{2, 8, 0}));
        r = tool(VR_IMPORT_TOOL, QStringList{"--from", stand} + byOptions);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(numbers(r.out), (QList<int>{0, 0, 8}));

        // Both ways of naming the server read the same rows.
        const ToolRun rows = tool(VR_EXPORT_TOOL, QStringList{uri, "--rows", "-"});
        QVERIFY2(rows.code == 0, qPrintable(rows.err));
        QCOMPARE(rows.out.count(u'\n'), 9);   // heading and eight rows
        QVERIFY2(rows.out.contains("O'Brien;\"Jürgen \"\"Jo\"\"\""), qPrintable(rows.out));
        const ToolRun series = tool(VR_EXPORT_TOOL, byOptions + QStringList{"--name", "Müller", "--vorname", "Ä'; --",
                                                                            "--test", "1", "--series", "-"});
        QVERIFY2(series.code == 0, qPrintable(series.err));
        QCOMPARE(series.out.count(u'\n'), 2);

        // Reading only: the export leaves an empty database empty.
        const QString empty = QStringLiteral("postgresql://%1@%2:%3/leer").arg(cluster.userName(), cluster.host()).arg(cluster.port());
        r = tool(VR_EXPORT_TOOL, {empty, "--rows", "-"});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains("keine lesbaren Tabellen"), qPrintable(r.err));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "importtool-check");
            db.setHostName(cluster.host());
            db.setPort(cluster.port());
            db.setDatabaseName("leer");
            db.setUserName(cluster.userName());
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema IN ('main', 'vdata', 'reakdata')"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), 0);
        }
        QSqlDatabase::removeDatabase("importtool-check");
        r = tool(VR_IMPORT_TOOL, {"--from", stand, empty});
        QCOMPARE(numbers(r.out), (QList<int>{2, 8, 0}));

        // A server that is gone: German reason, code 2, well within the time-out.
        cluster.stop();
        QElapsedTimer clock;
        clock.start();
        r = tool(VR_IMPORT_TOOL, QStringList{"--from", stand} << uri);
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains(QString::number(cluster.port())), qPrintable(r.err));
        QVERIFY(clock.elapsed() < 10000);
        r = tool(VR_EXPORT_TOOL, {uri, "--rows", "-"});
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("nicht erreichbar"), qPrintable(r.err));
    }
};

VR_TEST_CLASS(ImportToolTest)
#include "importtool_test.moc"
