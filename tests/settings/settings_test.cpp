// Behaviour every backend shares: kinds kept apart, keys taken literally, values kept exactly.
// Persistent backends are also closed and reopened, so each check holds for the file as well.

#include "engine/settings/settings.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>

#include "tests/settings/settings_test_util.hpp"

namespace floe {
namespace {

using testing::LogLines;
using testing::TempDir;

// One row of the parameter table; StoreTest runs its whole set of tests once for each row.
struct Backend {
    const char* name;
    // Opens the backend's store in dir; a second call on the same dir reopens the same store.
    std::function<std::unique_ptr<SettingsStore>(const TempDir& dir, SettingsLog log)> open;
    // False turns Reopen into a no-op, since a newly made memory store would come up empty.
    bool persistent;
};

// The two SQLite rows use the same file name and differ in when changes are committed. A test that
// passes for one and fails for the other points at the handling of pending changes.
std::vector<Backend> Backends() {
    return {
        {"Memory",
         [](const TempDir&, SettingsLog) { return std::make_unique<MemorySettingsStore>(); },
         false},
        {"SqliteEachWrite",
         [](const TempDir& dir, SettingsLog log) {
             return std::make_unique<SqliteSettingsStore>(dir / "settings.db", std::move(log));
         },
         true},
        {"SqliteEachFlush",
         [](const TempDir& dir, SettingsLog log) {
             return std::make_unique<SqliteSettingsStore>(
                 dir / "settings.db", std::move(log),
                 SqliteSettingsOptions{SettingsCommit::EachFlush});
         },
         true},
    };
}

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages, instead of
// dumping the bytes of the struct.
void PrintTo(const Backend& b, std::ostream* os) {
    *os << b.name;
}

// SetUp opens a store in a fresh folder, the test writes and usually calls Reopen, and TearDown
// then demands an empty log. So a test of this suite also fails when the store reports a problem
// that no expectation looked for.
class StoreTest : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override { store_ = GetParam().open(dir_, log_.Sink()); }

    // Closes and reopens a persistent store (the memory store is kept as it is).
    void Reopen() {
        if (!GetParam().persistent) return;
        // The old store must be closed first. Assignment alone would open the new one while the
        // old one still held the file and, in each-flush mode, changes not yet written.
        store_.reset();
        store_ = GetParam().open(dir_, log_.Sink());
        // A store that fell back to memory would say so here. The assertion leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(store_->IsPersistent());
    }

    void TearDown() override {
        EXPECT_EQ(log_.lines, std::vector<std::string>{}) << "no problem expected";
    }

    // The order of these members matters: they are destroyed from last to first, so the store
    // closes while the log its sink writes to and the folder with its file still exist.
    TempDir dir_;
    LogLines log_;
    std::unique_ptr<SettingsStore> store_;
};

// Which getters answer after a key was written as one kind.
TEST_P(StoreTest, KeyAnswersOnlyForTheKindLastWritten) {
    SettingsStore& store = *store_;
    store.SetInt("one", 1);
    store.SetFloat("one.f", 1.0f);
    store.SetText("one.t", "1");
    store.SetInt("changes", 7);
    store.SetText("changes", "seven");  // a new kind replaces the old value entirely
    // There is no Flush before this, so closing the store has to write what is still pending.
    Reopen();
    // Taken anew, because Reopen destroys a persistent store and the earlier reference then points
    // at nothing.
    SettingsStore& reopened = *store_;

    struct Case {
        const char* key;
        std::optional<std::int32_t> asInt;
        std::optional<float> asFloat;
        std::optional<std::string> asText;
    };
    const Case cases[] = {
        {"one", 1, std::nullopt, std::nullopt},
        {"one.f", std::nullopt, 1.0f, std::nullopt},
        {"one.t", std::nullopt, std::nullopt, "1"},
        {"changes", std::nullopt, std::nullopt, "seven"},
        {"absent", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reopened.GetInt(c.key), c.asInt);
        EXPECT_EQ(reopened.GetFloat(c.key), c.asFloat);
        EXPECT_EQ(reopened.GetText(c.key), c.asText);
        // The optionals are tested for holding a value, not for the value itself, so a stored 0
        // would count as present too.
        EXPECT_EQ(reopened.Has(c.key), c.asInt || c.asFloat || c.asText);
    }
    EXPECT_EQ(reopened.Keys(), (std::vector<std::string>{"changes", "one", "one.f", "one.t"}));
}

// A batch is one change of several keys (a wallet and what it paid into a site).
TEST_P(StoreTest, ABatchStoresEveryEntryAndTheLastOfAKeyWins) {
    store_->SetInt("moneyCount", 100);
    store_->SetText("kept", "as it was");
    // The key moneyCount comes three times, once as another kind. The result must be the int 55,
    // not the 100 from before, the 60 or the text.
    const SettingEntry batch[] = {
        {"moneyCount", 60},        {"ExchangeAreaconstructionHaveItems", 40},
        {"playerMoveSpeed", 2.5f}, {"moneyCount", std::string("changes kind")},
        {"moneyCount", 55},
    };
    store_->SetBatch(batch);
    // An empty batch is allowed and changes nothing.
    store_->SetBatch({});
    // Entries come back in byte order of their keys, which puts the capital E before the small
    // letters.
    const std::vector<SettingEntry> expected = {{"ExchangeAreaconstructionHaveItems", 40},
                                                {"kept", std::string("as it was")},
                                                {"moneyCount", 55},
                                                {"playerMoveSpeed", 2.5f}};
    EXPECT_EQ(store_->Entries(), expected) << "reads see the batch at once";
    store_->Flush();
    Reopen();
    EXPECT_EQ(store_->Entries(), expected);
}

TEST_P(StoreTest, EraseAndClearRemoveKeysForGood) {
    SettingsStore& first = *store_;
    for (const char* key : {"a", "b", "c"}) first.SetInt(key, 1);
    // Erase reports whether the key was there, so the second call on the same key returns false.
    EXPECT_TRUE(first.Erase("b"));
    EXPECT_FALSE(first.Erase("b"));
    EXPECT_FALSE(first.Erase("never"));
    first.Flush();
    Reopen();
    EXPECT_EQ(store_->Keys(), (std::vector<std::string>{"a", "c"}));

    store_->Clear();
    // In each-flush mode all four changes wait together and must take effect in order: clear, set,
    // erase, set. A Clear applied last would lose the text, and so would an Erase applied after
    // the final write.
    store_->SetFloat("after", 2.5f);  // a write right after Clear must survive it
    store_->Erase("after");
    store_->SetText("after", "kept");
    store_->Flush();
    Reopen();
    EXPECT_EQ(store_->Entries(), (std::vector<SettingEntry>{{"after", std::string("kept")}}));

    // Here Clear is the only pending change, so it has to reach the file without a later write to
    // carry it.
    store_->Clear();
    store_->Flush();
    Reopen();
    EXPECT_TRUE(store_->Entries().empty());
}

// Keys are data: quotes, SQL and odd bytes are stored as they are and never run.
TEST_P(StoreTest, KeysWithQuotesAndSqlStayPlainKeys) {
    // The percent sign and underscore are wildcards in SQL's LIKE. The key with a zero byte needs
    // its explicit length of 10, or the string would end at "nul"; a store that cut keys there
    // would mix it up with the plain "nul" that follows.
    const std::vector<std::string> keys = {
        "",
        "levelIndex",
        "it's",
        "\"double\"",
        "'); DROP TABLE settings; --",
        "x' OR '1'='1",
        "%",
        "_",
        "a\\b",
        "Schnee ❄ 雪",
        std::string("nul\0inside", 10),
        "nul",
        std::string(100000, 'k'),
        "\xff\xfe not utf-8",
    };
    // The index is the value, so two keys that fell together would show up as a wrong number.
    for (std::size_t i = 0; i < keys.size(); ++i)
        store_->SetInt(keys[i], static_cast<std::int32_t>(i));
    store_->Flush();
    Reopen();

    std::vector<std::string> sorted = keys;
    // std::string compares bytes as unsigned, which puts the key starting with FF last. Keys()
    // must follow the same order.
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(store_->Keys(), sorted);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store_->GetInt(keys[i]), static_cast<std::int32_t>(i)) << "key #" << i;
    }
}

TEST_P(StoreTest, ValuesComeBackBitForBit) {
    const std::vector<std::int32_t> ints = {0, -1, 1, std::numeric_limits<std::int32_t>::min(),
                                            std::numeric_limits<std::int32_t>::max()};
    const std::vector<float> floats = {0.0f,
                                       -0.0f,
                                       0.1f,
                                       -1234.5678f,
                                       std::numeric_limits<float>::denorm_min(),
                                       std::numeric_limits<float>::max(),
                                       std::numeric_limits<float>::infinity(),
                                       -std::numeric_limits<float>::infinity(),
                                       std::numeric_limits<float>::quiet_NaN()};
    const std::vector<std::string> texts = {"",
                                            "plain",
                                            "it's \"quoted\"",
                                            std::string("a\0b", 3),
                                            "Schnee ❄ 雪",
                                            std::string(200000, 't'),
                                            "'); DELETE FROM settings; --"};
    for (std::size_t i = 0; i < ints.size(); ++i) store_->SetInt("i" + std::to_string(i), ints[i]);
    for (std::size_t i = 0; i < floats.size(); ++i)
        store_->SetFloat("f" + std::to_string(i), floats[i]);
    for (std::size_t i = 0; i < texts.size(); ++i)
        store_->SetText("t" + std::to_string(i), texts[i]);
    store_->Flush();
    Reopen();

    for (std::size_t i = 0; i < ints.size(); ++i)
        EXPECT_EQ(store_->GetInt("i" + std::to_string(i)), ints[i]);
    for (std::size_t i = 0; i < floats.size(); ++i) {
        const std::optional<float> value = store_->GetFloat("f" + std::to_string(i));
        ASSERT_TRUE(value) << "float #" << i;
        // NaN is unequal even to itself, so it gets its own check, which asks for some NaN and not
        // for the same bits.
        if (std::isnan(floats[i])) {
            EXPECT_TRUE(std::isnan(*value));
        } else {
            // Comparing the bits tells -0.0 from 0.0, which == would call equal.
            EXPECT_EQ(std::bit_cast<std::uint32_t>(*value), std::bit_cast<std::uint32_t>(floats[i]))
                << "float #" << i;
        }
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(store_->GetText("t" + std::to_string(i)), texts[i]);
    // 5 ints, 9 floats and 7 texts make 21 entries. A lost row changes the count, and so does an
    // extra one.
    EXPECT_EQ(store_->Entries().size(), ints.size() + floats.size() + texts.size());
}

// The backend name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::ValuesIn(Backends()),
                         [](const ::testing::TestParamInfo<Backend>& info) {
                             return info.param.name;
                         });

TEST(CurrentSettings, StartsAsMemoryAndCanBeReplaced) {
    // The current store is shared by the whole process. Resetting it first makes the test
    // independent of what ran before, and the reset at the end does the same for later tests.
    SetCurrentSettings(nullptr);
    EXPECT_FALSE(CurrentSettings().IsPersistent());
    EXPECT_TRUE(CurrentSettings().Entries().empty());

    auto store = std::make_unique<MemorySettingsStore>();
    store->SetInt("levelIndex", 7);
    SetCurrentSettings(std::move(store));
    EXPECT_EQ(CurrentSettings().GetInt("levelIndex"), 7);

    SetCurrentSettings(nullptr);  // back to a fresh, empty memory store
    EXPECT_FALSE(CurrentSettings().Has("levelIndex"));
}

TEST(DumpSettingsJson, ListsEveryKeyWithKindAndValueOnOneLine) {
    MemorySettingsStore store;
    store.SetInt("levelIndex", 7);
    // Widened to double, 2.1f is about 2.0999999, so the dump must print the short float form for
    // the parsed value to equal 2.1.
    store.SetFloat("playerMoveSpeed", 2.1f);
    // JSON has no NaN, so the value becomes null while the kind still says float.
    store.SetFloat("broken", std::numeric_limits<float>::quiet_NaN());
    store.SetText("say \"hi\"\n", "line\nbreak");
    store.SetText("\xff", "not utf-8 \xfe");

    const std::string dump = DumpSettingsJson(store);
    EXPECT_EQ(dump.find('\n'), std::string::npos);
    const nlohmann::json expected = nlohmann::json::parse(R"([
    {"key":"broken","kind":"float","value":null},
    {"key":"levelIndex","kind":"int","value":7},
    {"key":"playerMoveSpeed","kind":"float","value":2.1},
    {"key":"say \"hi\"\n","kind":"text","value":"line\nbreak"},
    {"key":"\ufffd","kind":"text","value":"not utf-8 \ufffd"}])");
    // Comparing parsed documents leaves spacing and the order of members free, but the order of
    // the array still counts.
    EXPECT_EQ(nlohmann::json::parse(dump), expected);
    EXPECT_EQ(DumpSettingsJson(MemorySettingsStore()), "[]");
}

TEST(SetSettingFromText, StoresWellFormedValuesAndExplainsTheRest) {
    struct Case {
        const char* kind;
        const char* text;
        std::optional<SettingValue> stored;  // empty: an error is expected and nothing is stored
    };
    // The whole text has to be a value of the kind: spaces or letters left over are errors.
    // 2147483648 is one more than the largest 32-bit int, and 1e40 is beyond the largest float,
    // about 3.4e38, although a spelled-out "inf" is accepted. Kind names are case-sensitive.
    const Case cases[] = {
        {"int", "42", SettingValue(42)},
        {"int", "-2147483648", SettingValue(std::numeric_limits<std::int32_t>::min())},
        {"int", "2147483648", std::nullopt},
        {"int", "12x", std::nullopt},
        {"int", "1.5", std::nullopt},
        {"int", "", std::nullopt},
        {"int", " 1", std::nullopt},
        {"float", "1.5", SettingValue(1.5f)},
        {"float", "-0.25e2", SettingValue(-25.0f)},
        {"float", "inf", SettingValue(std::numeric_limits<float>::infinity())},
        {"float", "1e40", std::nullopt},
        {"float", "abc", std::nullopt},
        {"float", "1.5 ", std::nullopt},
        {"float", "", std::nullopt},
        {"text", "", SettingValue(std::string())},
        {"text", "two words", SettingValue(std::string("two words"))},
        {"bool", "1", std::nullopt},
        {"INT", "1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " '" + c.text + "'");
        // A new store per case, so the check that nothing was stored cannot see a value from an
        // earlier row.
        MemorySettingsStore store;
        const std::string error = SetSettingFromText(store, "key", c.kind, c.text);
        if (c.stored) {
            EXPECT_EQ(error, "");
            ASSERT_NE(store.Find("key"), nullptr);
            EXPECT_EQ(*store.Find("key"), *c.stored);
        } else {
            EXPECT_NE(error, "");
            const bool namesInput =
                error.find(c.text) != std::string::npos || error.find(c.kind) != std::string::npos;
            EXPECT_TRUE(namesInput) << "the message names the bad input: " << error;
            EXPECT_FALSE(store.Has("key"));
        }
    }
}

}  // namespace
}  // namespace floe
