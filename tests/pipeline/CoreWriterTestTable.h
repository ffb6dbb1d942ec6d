/*
 * WriterTable drops and recreates its target table when built, drops it again when destroyed, and
 * opens a new connection for every statement or query it runs. WriterRun gathers the lists into a
 * CoreWriterContext, hands them to WriteCombinedLog, and records what its afterWrite callback saw.
 * Text lines go through a CStringArrayPBEx wrapped in a LineListSource, so the writer always reads
 * a LineSource. KP_WRITER_TABLE builds the table for the driver given, and LogLine produces the
 * well-formed lines most tests feed in.
 */
#pragma once
// A target table for the writer tests, in a fresh SQLite file or on the PostgreSQL test server,
// and one writer call with known lists (month names, a country range, one search engine).

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "db/CADODatabase.h"
#include "db/CADORecordset.h"
#include "pipeline/CoreWriter.h"
#include "pipeline/TargetTable.h"
#include "support/RecordingChannel.h"
#include "support/TestSupport.h"
#include "textfiles/LineSource.h"

enum class WriterDriver { Sqlite, Postgres };

// These texts end the parameterised test names, so each test appears once per driver.
inline std::string WriterDriverName(const ::testing::TestParamInfo<WriterDriver>& info) {
    return info.param == WriterDriver::Sqlite ? "SQLite" : "PostgreSQL";
}

class WriterTable {
  public:
    // Dropping first means a table left behind by a run that never reached the destructor does not
    // make the create statement fail.
    WriterTable(std::string connection, std::string base)
        : connection_(std::move(connection)), base_(std::move(base)) {
        Run("DROP TABLE IF EXISTS " + TargetTableName(base_));
        Run(TargetTableCreateStatement(base_));
    }
    // The exception is swallowed because some tests drop the table themselves, and a throw from a
    // destructor would end the program.
    ~WriterTable() {
        try {
            Run("DROP TABLE " + TargetTableName(base_));
        } catch (const CADOException&) {
        }
    }
    // Copying is deleted because each copy would drop the same table when destroyed.
    WriterTable(const WriterTable&) = delete;
    WriterTable& operator=(const WriterTable&) = delete;

    const std::string& Connection() const { return connection_; }
    const std::string& Base() const { return base_; }

    // Nothing stays open between calls; each statement gets its own new connection.
    void Run(const std::string& sql) const {
        CADODatabase db;
        db.Open(connection_);
        CADOCommand(db, sql).Execute();
    }

    // The columns' values of every row in id order; NULL reads as the empty text.
    std::vector<std::vector<std::string>> Rows(const std::vector<std::string>& columns) const {
        std::string select;
        // The names are joined with ", ", so {"IP", "Country"} becomes "IP, Country".
        for (const std::string& column : columns) select += (select.empty() ? "" : ", ") + column;
        CADODatabase db;
        db.Open(connection_);
        CADORecordset rows(db);
        // Ordering by id keeps rows in the order the writer numbered them, which the expected
        // tables rely on.
        rows.Open("Select " + select + " From [" + TargetTableName(base_) + "] Order By id");
        std::vector<std::vector<std::string>> values;
        for (; !rows.IsEof(); rows.MoveNext()) {
            std::vector<std::string>& row = values.emplace_back();
            for (const std::string& column : columns)
                rows.ReadFieldText(column, row.emplace_back());
        }
        return values;
    }

    std::vector<std::string> Column(const std::string& column) const {
        std::vector<std::string> values;
        for (auto& row : Rows({column})) values.push_back(row[0]);
        return values;
    }

    // The default "1=1" matches every row, and std::stol throws if the result is not a number.
    long Count(const std::string& where = "1=1") const {
        return std::stol(Scalar("Count(*)", where));
    }

    std::string Scalar(const std::string& expression, const std::string& where = "1=1") const {
        CADODatabase db;
        db.Open(connection_);
        CADORecordset rows(db);
        // The where text is pasted into the query as written, for example "id = 4097".
        rows.Open("Select " + expression + " As v From [" + TargetTableName(base_) + "] Where " +
                  where);
        std::string value;
        rows.ReadFieldText("v", value);
        return value;
    }

  private:
    std::string connection_;
    std::string base_;
};

// A table for one test on the chosen driver. A PostgreSQL table gets a name of its own, since
// several test programs may use the server at once.
#define KP_WRITER_TABLE(table, driver, dir)                                                        \
    std::optional<WriterTable> table;                                                              \
    do {                                                                                           \
        if ((driver) == WriterDriver::Sqlite) {                                                    \
            table.emplace("Provider=SQLite;Data Source=" + (dir).File("export.db"), "Web");        \
        } else {                                                                                   \
            KP_REQUIRE_POSTGRES(pg);                                                               \
            static std::atomic<int> serial{0};                                                     \
            table.emplace(pg,                                                                      \
                          "Export" + std::to_string(::getpid()) + "_" + std::to_string(++serial)); \
        }                                                                                          \
    } while (false)

// One writer call with the lists a dialog would hold.
struct WriterRun {
    RecordingChannel channel;
    std::string includeExts;
    CStringArrayPBEx includeExtList;
    CStringArrayPBEx monthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    CountryRangeList countries;
    SearchEngineList engines{{"google.", "q", "start", 10}};
    CStringArrayPBEx spiders;
    // Passed on as resetTable; the tests show that ids then start again at 1.
    bool reset = false;

    // These results are set only by the afterWrite callback, so they keep their defaults when the
    // writer fails before the passes.
    bool afterWriteRan = false;
    bool linesFreedBeforePasses = false;
    // Only the list overload sets this; when Write is called with a LineSource directly it stays
    // null and linesFreedBeforePasses stays false.
    const CStringArrayPBEx* heldLines = nullptr;
    std::vector<std::string> badLines;
    CoreWriterCounts counts;

    WriterRun() {
        // 1.0.0.0 to 1.255.255.255; the list is not empty, so no file is read.
        countries.Assign({{0x01000000u, 0x01FFFFFFu, "AUS"}});
    }

    bool Write(const WriterTable& table, CStringArrayPBEx& lines) {
        LineListSource source(lines);
        heldLines = &lines;
        return Write(table, source);
    }
    bool Write(const WriterTable& table, LineSource& lines) {
        CoreWriterContext context{.channel = channel,
                                  .connectionString = table.Connection(),
                                  .base = table.Base(),
                                  .resetTable = reset,
                                  .includeExts = includeExts,
                                  .includeExtList = includeExtList,
                                  .monthNames = monthNames,
                                  .countries = countries,
                                  .engines = engines,
                                  .spiders = spiders,
                                  .afterWrite = {}};
        // The callback runs during WriteCombinedLog. A list that was merely cleared still has
        // capacity, so linesFreedBeforePasses also demands capacity 0, meaning the memory was
        // given back.
        context.afterWrite = [&](CADODatabase&, const SpillingLineList& bad) {
            afterWriteRan = true;
            linesFreedBeforePasses =
                heldLines && heldLines->IsEmpty() && heldLines->Items().capacity() == 0;
            badLines = bad.Items();
        };
        return WriteCombinedLog(context, lines, &counts);
    }
    // The vector arrives by value and is moved into a local list, leaving the caller's vector
    // untouched.
    bool Write(const WriterTable& table, std::vector<std::string> lines) {
        CStringArrayPBEx list;
        list.Items() = std::move(lines);
        return Write(table, list);
    }
};

// A well-formed line whose request asks for `path`.
inline std::string LogLine(const std::string& path, const std::string& ip = "1.2.3.4",
                           const std::string& agent = "Agent") {
    return ip + " - - [10/Oct/2012:13:55:36 +0100] \"GET " + path + " HTTP/1.1\" 200 512 \"-\" \"" +
           agent + "\"";
}
