// The PostgreSQL ledger against servers that misbehave: one that never answers, a statement
// that runs on, a backend that stops, a connection lost mid-batch; and connection strings as
// libpq reads them, their passwords never shown.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "ledger/connection_string.hpp"
#include "ledger/postgres_connection.hpp"
#include "ledger/sql_ledger.hpp"
#include "support/bench_pager.hpp"
#include "support/postgres.hpp"
#include "support/silent_server.hpp"
#include "support/text_search.hpp"

namespace capcode {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;
using test::benchPager;
using test::has;
using test::SilentServer;

// What the call threw (LedgerError only) and how long it took.
struct Failure {
  std::string what;
  Clock::duration took{};
};
Failure failureOf(const std::function<void()>& call) {
  const auto start = Clock::now();
  try {
    call();
    ADD_FAILURE() << "no error";
  } catch (const LedgerError& e) {
    return {e.what(), Clock::now() - start};
  }
  return {};
}

TEST(PostgresLimits, ASilentServerEndsTheConnectionAttemptInItsTimeLimit) {
  SilentServer silent;
  // libpq takes 2 s as its shortest connect time limit.
  const Failure f = failureOf([&] { openPostgresLedger(silent.connection("connect_timeout=2")); });
  EXPECT_LT(f.took, seconds(6)) << f.what;
  EXPECT_GE(f.took, seconds(1)) << f.what;
  EXPECT_TRUE(has(f.what, "cannot connect")) << f.what;
  EXPECT_FALSE(has(f.what, "\n")) << f.what;
}

TEST(PostgresLimits, TheConnectTimeLimitIsTenSecondsUnlessTheStringSaysOtherwise) {
  CAPCODE_FRESH_DATABASE_OR_SKIP(database);
  const struct {
    std::string connection;
    const char* connectTimeout;
  } cases[] = {{database, "10"}, {database + " connect_timeout=3", "3"}};
  for (const auto& c : cases) {
    auto connection = connectPostgres(c.connection);
    EXPECT_EQ(connection->setting("connect_timeout"), c.connectTimeout) << c.connection;
    EXPECT_EQ(connection->setting("keepalives"), "1");
    EXPECT_EQ(connection->run("SHOW statement_timeout", {}).at(0).at(0), "10s");
  }
}

TEST(PostgresLimits, AStatementThatRunsOnIsStoppedByTheServer) {
  CAPCODE_FRESH_DATABASE_OR_SKIP(database);
  auto connection = connectPostgres(database, {std::chrono::milliseconds(300)});
  const Failure f = failureOf([&] { connection->run("SELECT pg_sleep(20)", {}); });
  EXPECT_LT(f.took, seconds(3)) << f.what;
  EXPECT_TRUE(has(f.what, "longer than 0.3 s")) << f.what;
  EXPECT_EQ(connection->run("SELECT 1", {}).at(0).at(0), "1") << "still usable";
}

TEST(PostgresLimits, AServerThatStopsAnsweringLosesTheConnectionInTime) {
  CAPCODE_FRESH_DATABASE_OR_SKIP(database);
  auto connection = connectPostgres(database, {std::chrono::milliseconds(300)});
  const pid_t backend = std::stoi(*connection->run("SELECT pg_backend_pid()", {}).at(0).at(0));
  ASSERT_EQ(::kill(backend, SIGSTOP), 0);
  const Failure f = failureOf([&] { connection->run("SELECT 1", {}); });
  ::kill(backend, SIGCONT);
  EXPECT_LT(f.took, seconds(5)) << f.what;
  EXPECT_TRUE(has(f.what, "did not answer within 2.3 s")) << f.what;
  // The connection is given up: nothing waits on it again.
  const Failure after = failureOf([&] { connection->run("SELECT 1", {}); });
  EXPECT_LT(after.took, seconds(1));
}

// Ends the ledger's session on the server as a server restart would.
void terminateOthers(const std::string& database, const std::string& extra = "") {
  PGconn* pg = PQconnectdb(database.c_str());
  PQclear(PQexec(pg,
                 "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                 "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
  if (!extra.empty()) PQclear(PQexec(pg, extra.c_str()));
  PQfinish(pg);
}

TEST(PostgresLimits, ALostConnectionIsRunOnceMoreOnAFreshOne) {
  CAPCODE_FRESH_DATABASE_OR_SKIP(database);
  auto ledger = openPostgresLedger(database);
  PagerRecord first = benchPager(2004000);
  ASSERT_FALSE(ledger->beginAttempt(first, false));
  terminateOthers(database);
  PagerRecord second = benchPager(2004008);
  ASSERT_FALSE(ledger->beginAttempt(second, false));
  terminateOthers(database);
  ledger->finishAttempt(second.id, PagerResult::Verified);
  terminateOthers(database);
  const auto records = ledger->list("");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].result, PagerResult::Verified);
}

TEST(PostgresLimits, AServerThatStaysAwayGivesALedgerError) {
  std::string why;
  const auto server = test::postgresServer(why);
  if (!server) GTEST_SKIP() << why;
  const std::string database = test::freshDatabase(*server);
  auto ledger = openPostgresLedger(database);
  // The database goes away with the session: the fresh connection fails too.
  std::string name = database.substr(database.find("dbname=") + 7);
  name = name.substr(0, name.find(' '));
  PGconn* pg = PQconnectdb(server->c_str());
  PQclear(PQexec(pg, ("DROP DATABASE " + name + " WITH (FORCE)").c_str()));
  PQfinish(pg);
  PagerRecord r = benchPager(2004000);
  const Failure begin = failureOf([&] { ledger->beginAttempt(r, false); });
  EXPECT_FALSE(has(begin.what, "\n")) << begin.what;
  const Failure listing = failureOf([&] { ledger->list(""); });
  const Failure finishing = failureOf([&] { ledger->finishAttempt(1, PagerResult::Verified); });
  EXPECT_TRUE(has(finishing.what, "ledger ")) << finishing.what;
}

TEST(PostgresLimits, EightStationsReservingAtOnceAllGetDistinctSets) {
  CAPCODE_FRESH_DATABASE_OR_SKIP(database);
  openPostgresLedger(database);
  constexpr int kStations = 8;
  constexpr int kEach = 40;
  const SharedBatch batch{"order-17", "cfg", "1,0,0,0,0,0,0,0", {}};
  std::vector<std::string> failures(kStations);
  std::vector<std::thread> stations;
  for (int s = 0; s < kStations; ++s) {
    stations.emplace_back([&, s] {
      try {
        auto ledger = openPostgresLedger(database);
        for (int i = 0; i < kEach; ++i) {
          PagerRecord r = benchPager(0);
          if (ledger->reserve(batch, r, [](int k) {
                return std::vector<RecordedAddress>{
                    {1, 2004000 + k, true, AddressRole::Individual}};
              }))
            throw LedgerError("a set clashed");
          ledger->finishAttempt(r.id, PagerResult::Verified);
        }
      } catch (const LedgerError& e) {
        failures[static_cast<std::size_t>(s)] = e.what();
      }
    });
  }
  for (std::thread& t : stations)
    t.join();
  for (const std::string& failure : failures)
    EXPECT_EQ(failure, "") << "no station gives up while the others reserve";
  std::set<int> sets;
  for (const PagerRecord& r : openPostgresLedger(database)->list(""))
    sets.insert(r.setIndex);
  EXPECT_EQ(sets.size(), static_cast<std::size_t>(kStations * kEach));
  EXPECT_EQ(*sets.rbegin(), kStations * kEach - 1);
}

TEST(ConnectionString, APasswordIsNeverShownWhateverItsQuoting) {
  const struct {
    std::string connection;
    std::string secret;
  } cases[] = {
      {"host=db password=s3cret dbname=pagers", "s3cret"},
      {"host=db password='s3 cret' dbname=pagers", "s3 cret"},
      {"host=db password = 's3\\'cret' dbname=pagers", "s3'cret"},
      {"password=s3cret host=db", "s3cret"},
      {"postgresql://station:s3cret@db/pagers", "s3cret"},
      {"postgres://station:s3%40cret@db:5433/pagers", "s3"},
      {"postgresql://db/pagers?password=s3cret&connect_timeout=4", "s3cret"},
      {"postgresql://station:s3%20cret@db/pagers?sslpassword=k3y", "k3y"},
  };
  for (const auto& c : cases) {
    const std::string shown = printableConnection(c.connection);
    EXPECT_FALSE(has(shown, c.secret)) << shown;
    EXPECT_TRUE(has(shown, "password=***")) << shown;
    EXPECT_TRUE(has(shown, "db")) << shown;
  }
}

TEST(ConnectionString, MessagesOfAFailedConnectionHideThePassword) {
  SilentServer silent;
  const std::string uri =
      "postgresql://station:s3%40cret@127.0.0.1:" + std::to_string(silent.port()) +
      "/pagers?connect_timeout=2";
  const Failure f = failureOf([&] { openPostgresLedger(uri); });
  EXPECT_FALSE(has(f.what, "s3")) << f.what;
  EXPECT_TRUE(has(f.what, "password=***")) << f.what;
  const Failure broken = failureOf([&] { openPostgresLedger("postgresql://u:s3cret@h/%zz"); });
  EXPECT_FALSE(has(broken.what, "s3cret")) << broken.what;
  EXPECT_TRUE(has(broken.what, "libpq")) << broken.what;
}

TEST(ConnectionString, OnlyWhatLibpqAcceptsNamesAServer) {
  const struct {
    const char* ledger;
    bool server;
  } cases[] = {
      {"host=/run/postgresql dbname=pagers", true},
      {"dbname=pagers", true},
      {"host = db  dbname = 'order 17'", true},
      {"postgresql://db/pagers", true},
      {"postgres://db", true},
      {"order=17.sqlite3", false},
      {"orders/run=2/ledger.sqlite3", false},
      {"/srv/ledger=a", false},
      {"ledger.sqlite3", false},
      {"", false},
      {"host=db dbname", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(isPostgresConnection(c.ledger), c.server) << c.ledger;
}

}  // namespace
}  // namespace capcode
