// What only the PostgreSQL store does: bringing an older database up to date.
#include <gtest/gtest.h>

#include <pqxx/pqxx>

#include "Support.h"

namespace vcs::test {
namespace {

// Builds a scores table by hand with world leading the primary key, then opens it through the
// store and checks that the key now leads with account_id and the rows survived. The key order is
// read from PostgreSQL's own catalog before and after.
TEST(PgStore, ADatabaseWithTheWorldFirstScoresKeyKeepsItsScoresUnderTheNewKey) {
    std::string db = PgCluster::shared().freshDatabase();
    auto leadingColumn = [&] {
        pqxx::connection c(db);
        return pqxx::nontransaction(c)
            .exec(
                "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid=i.indrelid"
                " AND a.attnum=i.indkey[0] WHERE i.indrelid='scores'::regclass AND"
                " i.indisprimary")[0][0]
            .as<std::string>();
    };
    {
        pqxx::connection c(db);
        pqxx::work w(c);
        w.exec(
            "CREATE TABLE scores(world TEXT NOT NULL, account_id BIGINT NOT NULL,"
            " fastest DOUBLE PRECISION NOT NULL, set_at BIGINT NOT NULL,"
            " PRIMARY KEY(world, account_id) INCLUDE (fastest, set_at));"
            "INSERT INTO scores VALUES ('Grand_Garden', 1, 95.3, 20), ('Grand_Garden', 2, 88, 30),"
            " ('Grand_Garden', 3, 95.3, 10), ('Kindled_Kitchen', 1, 7, 5)");
        w.commit();
    }
    ASSERT_EQ(leadingColumn(), "world");

    auto store = openStore(db);
    EXPECT_EQ(leadingColumn(), "account_id");
    // Rows come fastest first, and equal times go by the earlier set_at: 88, then 95.3 set at 10,
    // then 95.3 set at 20. Account 4 has no score and yields no row.
    auto rows = store->scores({1, 2, 3, 4}, "Grand_Garden");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].accountId, 2);
    EXPECT_EQ(rows[1].accountId, 3);
    EXPECT_EQ(rows[2].accountId, 1);
    EXPECT_EQ(rows[2].fastest, 95.3);
    // The new key still refuses a second row for an account and world.
    EXPECT_EQ(store->submitScore(1, "Kindled_Kitchen", 9, 40), 7);
    // A lower time is better: 9 left the stored 7 in place, while 6.5 replaces it.
    EXPECT_EQ(store->submitScore(1, "Kindled_Kitchen", 6.5, 50), 6.5);
    EXPECT_EQ(store->scores({1}, "Kindled_Kitchen").size(), 1u);
    // Opening again shows that an already converted database is accepted with its rows.
    store.reset();
    EXPECT_EQ(openStore(db)->scores({1}, "Grand_Garden").size(), 1u);
}

}  // namespace
}  // namespace vcs::test
