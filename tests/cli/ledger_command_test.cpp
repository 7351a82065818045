// capcode ledger and the ledger side of capcode write against ledgers that cannot be used as
// given: a server that never answers, a folder that is not there, a read-only disk, a
// directory or a FIFO, impossible dates, a record that is still being written.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "ledger/sql_ledger.hpp"
#include "ledger/sqlite_ledger.hpp"
#include "support/postgres.hpp"
#include "support/run_capcode.hpp"
#include "support/startup_configuration.hpp"
#include "support/temp_folder.hpp"
#include "support/unprivileged.hpp"

namespace capcode {
namespace {

using test::capcode;
using test::has;
using test::Outcome;
using test::TempFolder;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const std::string& kData = test::kSourceData;

class LedgerCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::saveStartup(config));
    fs::copy_file(config, pager);
  }
  Outcome write(const std::string& ledger) {
    return capcode({"write", config, "--sim-usb", pager, "--data-dir", kData, "--ledger", ledger});
  }
  TempFolder folder;
  const std::string config = folder / "config.eep";
  const std::string pager = folder / "pager.eep";
  const std::string ledger = folder / "ledger.sqlite3";
};

TEST_F(LedgerCommand, ImpossibleDatesAreAUsageError) {
  ASSERT_EQ(write(ledger).status, 0);
  for (const char* since :
       {"2026-13-01", "2026-00-10", "2026-02-30", "2026-02-29", "2100-02-29", "2026-04-31",
        "2026-12-09T24:00", "2026-12-09T12:60", "2026-12-09T12:00:60", "2026-12-00"}) {
    const Outcome run = capcode({"ledger", "--ledger", ledger, "--since", since});
    EXPECT_EQ(run.status, 2) << since;
    EXPECT_TRUE(has(run.err, since)) << run.err;
  }
  for (const char* since : {"2024-02-29", "2000-02-29", "2026-12-31T23:59:59", "2026-01-01"}) {
    EXPECT_EQ(capcode({"ledger", "--ledger", ledger, "--since", since}).status, 0) << since;
  }
}

// A TCP port on the loopback that takes connections and never says a word.
struct SilentServer {
  int socket = ::socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  SilentServer() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::listen(socket, 16), 0);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(socket); }
};

TEST_F(LedgerCommand, ASilentServerEndsWriteAndListingWithStatus3) {
  SilentServer silent;
  const std::string server =
      "postgresql://station:s3cret@127.0.0.1:" + std::to_string(silent.port) +
      "/pagers?connect_timeout=2";
  const auto before = test::fileBytes(pager);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ledger", "--ledger", server},
        std::vector<std::string>{"write", config, "--sim-usb", pager, "--data-dir", kData,
                                 "--ledger", server}}) {
    const auto start = Clock::now();
    const Outcome run = capcode(args);
    EXPECT_EQ(run.status, 3) << args[0] << ": " << run.err;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(8)) << args[0];
    EXPECT_TRUE(has(run.err, "cannot connect")) << run.err;
    EXPECT_FALSE(has(run.err, "s3cret")) << run.err;
  }
  EXPECT_EQ(test::fileBytes(pager), before);
}

TEST_F(LedgerCommand, AMissingFolderStartsNoLedger) {
  const auto before = test::fileBytes(pager);
  const std::string mistyped = folder / "orders/17/ledger.sqlite3";
  const Outcome run = write(mistyped);
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_TRUE(has(run.err, folder / "orders/17")) << run.err;
  EXPECT_FALSE(fs::exists(folder / "orders"));
  EXPECT_EQ(test::fileBytes(pager), before);
  EXPECT_EQ(capcode({"ledger", "--ledger", mistyped}).status, 3);
  EXPECT_FALSE(fs::exists(folder / "orders"));
}

TEST_F(LedgerCommand, DirectoriesAndFifosAreNamedWithTheReason) {
  const std::string directory = folder / "ledgers";
  fs::create_directory(directory);
  const std::string fifo = folder / "ledger.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    std::string path;
    const char* reason;
  } cases[] = {{directory, "Is a directory"}, {fifo, "FIFO"}};
  for (const auto& c : cases) {
    for (const Outcome& run : {capcode({"ledger", "--ledger", c.path}), write(c.path)}) {
      EXPECT_EQ(run.status, 3) << run.err;
      EXPECT_TRUE(has(run.err, c.path + ": ")) << run.err;
      EXPECT_TRUE(has(run.err, c.reason)) << run.err;
      EXPECT_FALSE(has(run.err, "cannot open: cannot open")) << run.err;
    }
  }
}

TEST_F(LedgerCommand, ALedgerOnAReadOnlyDiskIsListed) {
  ASSERT_EQ(write(ledger).status, 0);
  ::chmod(ledger.c_str(), 0444);
  const auto before = test::fileBytes(ledger);
  test::ReadOnlyFolder locked(folder.path());
  const int verdict = test::runUnprivileged([&] {
    const Outcome run = capcode({"ledger", "--ledger", ledger});
    if (run.status == 0 && has(run.out, " verified ")) return 0;
    std::fprintf(stderr, "%d: %s%s", run.status, run.out.c_str(), run.err.c_str());
    return 1;
  });
  EXPECT_EQ(verdict, 0);
  EXPECT_EQ(test::fileBytes(ledger), before);
}

// The ledgers a resolve is tried on: SQLite, and the test server when there is one.
std::vector<std::string> ledgersFor(const TempFolder& folder) {
  std::vector<std::string> ledgers{folder / "resolve.sqlite3"};
  std::string why;
  if (const auto server = test::postgresServer(why))
    ledgers.push_back(test::freshDatabase(*server));
  return ledgers;
}

TEST_F(LedgerCommand, ResolvingARecordUnderAMinuteOldNeedsForce) {
  for (const std::string& path : ledgersFor(folder)) {
    auto ledger = openLedger(path);
    PagerRecord fresh;
    fresh.host = fresh.station = "station-2";
    fresh.addresses = {{1, 2004000, true, AddressRole::Individual}};
    ASSERT_FALSE(ledger->beginAttempt(fresh, false));
    PagerRecord old = fresh;
    old.started = "2026-01-05T08:00:00.000Z";
    old.addresses = {{1, 2004008, true, AddressRole::Individual}};
    ASSERT_FALSE(ledger->beginAttempt(old, false));
    const std::string id = std::to_string(fresh.id);

    const Outcome refused = capcode({"ledger", "--ledger", path, "resolve", id, "not-written"});
    EXPECT_EQ(refused.status, 3) << path;
    EXPECT_TRUE(has(refused.err, "station-2")) << refused.err;
    EXPECT_TRUE(has(refused.err, "--force")) << refused.err;
    EXPECT_EQ(ledger->unfinished().size(), 2u) << "nothing settled";

    EXPECT_EQ(capcode({"ledger", "--ledger", path, "resolve", id, "not-written", "--force"}).status,
              0);
    EXPECT_EQ(
        capcode({"ledger", "--ledger", path, "resolve", std::to_string(old.id), "verified"}).status,
        0)
        << "an old record needs no --force";
    EXPECT_TRUE(ledger->unfinished().empty()) << path;
  }
}

}  // namespace
}  // namespace capcode
