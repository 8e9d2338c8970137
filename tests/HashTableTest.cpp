#include "core/HashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

TEST(HashTableTest, EveryKeyIsFoundAtItsOwnStableEntry)
{
    // Keys that differ in one byte, in length only, by a NUL, or not at all in their first
    // eight bytes; enough of them to grow the slots many times over.
    std::vector<std::string> keys = {"", std::string(1, '\0'), std::string(2, '\0'), "a", "a*", "A",
                                     "Unit.pas", "Unit.pas*", "Unit.pa", std::string("Unit.pas\0", 9)};
    for (int i = 0; i < 50000; ++i)
        keys.push_back("SomeRatherLongUnitName" + std::to_string(i) + (i % 2 ? ".pas*" : ".pas"));
    TStringTable<int> table;
    std::vector<const std::pair<const std::string, int>*> entries;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto [it, added] = table.emplace(keys[i], static_cast<int>(i));
        ASSERT_TRUE(added) << i;
        entries.push_back(&*it);
    }
    ASSERT_EQ(table.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        auto it = table.find(keys[i]);
        ASSERT_NE(it, table.end()) << i;
        EXPECT_EQ(&*it, entries[i]) << i; // the address taken at insertion still holds
        EXPECT_EQ(it->second, static_cast<int>(i));
        EXPECT_EQ(table.FindEntry(keys[i], TStringTable<int>::Hash(keys[i])), entries[i]) << i;
        auto again = table.emplace(keys[i], -1);
        EXPECT_FALSE(again.second);
        EXPECT_EQ(again.first->second, static_cast<int>(i));
    }
    for (const char* missing : {"b", "Unit.PAS", "SomeRatherLongUnitName50000.pas", "SomeRatherLongUnitName1.pas"}) {
        EXPECT_EQ(table.find(missing), table.end()) << missing;
        EXPECT_EQ(table.FindEntry(missing, TStringTable<int>::Hash(missing)), nullptr) << missing;
    }
    // Iteration follows insertion.
    std::size_t i = 0;
    for (const auto& entry : table)
        EXPECT_EQ(entry.first, keys[i++]);
    table.clear();
    EXPECT_EQ(table.find("a"), table.end());
    EXPECT_EQ(table.FindEntry("a", TStringTable<int>::Hash("a")), nullptr);
    auto added = table.emplace(std::string("a"), 1);
    EXPECT_TRUE(added.second);
    EXPECT_EQ(table.FindEntry("a", TStringTable<int>::Hash("a")), &*added.first);
}

TEST(HashTableTest, ACopyFindsItsOwnEntriesAndAMoveKeepsThem)
{
    using TTable = TStringTable<int, TFoldedText>;
    TTable table;
    for (int i = 0; i < 1000; ++i)
        table.emplace("Name" + std::to_string(i), i);
    const auto hash = TTable::Hash("NAME7");
    auto* original = table.FindEntry("NAME7", hash);
    ASSERT_NE(original, nullptr);

    TTable copy(table);
    TTable assigned;
    assigned.emplace(std::string("other"), -1);
    assigned = table;
    for (TTable* t : {&copy, &assigned}) {
        auto* own = t->FindEntry("name7", hash);
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, original);
        own->second = 70;
        EXPECT_EQ(original->second, 7);
        EXPECT_EQ(t->FindEntry("other", TTable::Hash("other")), nullptr);
        // The copy goes on growing on its own.
        t->emplace(std::string("Added"), 1);
        EXPECT_EQ(table.FindEntry("added", TTable::Hash("added")), nullptr);
    }

    TTable moved(std::move(table));
    EXPECT_EQ(moved.FindEntry("Name7", hash), original);
    TTable movedAgain;
    movedAgain = std::move(moved);
    EXPECT_EQ(movedAgain.FindEntry("name7", hash), original);
}

TEST(HashTableTest, SlotsVisitEveryEntryOfAHash)
{
    // Entries under one hash are all offered to the match until it accepts one.
    THashSlots slots;
    for (std::uint32_t n = 0; n < 100; ++n)
        slots.Insert(n % 3 == 0 ? 42 : n * 0x9E3779B97F4A7C15ull, n);
    std::vector<std::uint32_t> offered;
    EXPECT_EQ(slots.Find(42, [&](std::uint32_t n) { offered.push_back(n); return false; }), THashSlots::npos);
    std::vector<std::uint32_t> expected;
    for (std::uint32_t n = 0; n < 100; n += 3)
        expected.push_back(n);
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(slots.Find(42, [](std::uint32_t n) { return n == 51; }), 51u);
}

TEST(HashTableTest, StringSetKeepsEachTextOnceInTheOrderAdded)
{
    // Enough texts to grow the slots many times, each added twice: the second time finds the
    // first, and the set keeps them in the order they came.
    TNameSet set{"B", "A"};
    std::vector<std::string> expected{"B", "A"};
    for (int i = 0; i < 5000; ++i) {
        const std::string text = "NAME" + std::to_string(i * 7919 % 5000) + std::string(i % 40, 'X');
        const auto [at, added] = set.insert(text);
        EXPECT_TRUE(added) << text;
        EXPECT_EQ(*at, text);
        expected.push_back(text);
    }
    for (const std::string& text : expected) {
        const auto [at, added] = set.insert(std::string(text));
        ASSERT_FALSE(added) << text;
        EXPECT_EQ(*at, text);
        EXPECT_TRUE(set.contains(text));
    }
    EXPECT_EQ(std::vector<std::string>(set.begin(), set.end()), expected);
    EXPECT_FALSE(set.contains("NAME"));
    EXPECT_EQ(set.find("a"), set.end()); // letter case counts
    TNameSet copy = set;
    copy.insert("NEW");
    EXPECT_EQ(copy.size(), set.size() + 1);
    EXPECT_FALSE(set.contains("NEW"));
    set.clear();
    EXPECT_TRUE(set.empty());
    EXPECT_FALSE(set.contains("A"));
    EXPECT_TRUE(set.insert("A").second);
}

TEST(HashTableTest, HashReadsEveryByteOfTheTextAndNoOther)
{
    // The tail is read in whole words: the bytes around a text must not count, each of its own
    // must, at every length of the tail.
    for (std::size_t length = 0; length <= 24; ++length) {
        std::string around(length + 16, '\xAA'), other(length + 16, '\x55');
        const std::string text = std::string(length, 'k');
        around.replace(8, length, text);
        other.replace(8, length, text);
        const std::uint64_t h = HashBytes(text);
        EXPECT_EQ(HashBytes(std::string_view(around).substr(8, length)), h) << length;
        EXPECT_EQ(HashBytes(std::string_view(other).substr(8, length)), h) << length;
        EXPECT_EQ(FoldedHashBytes(std::string_view(other).substr(8, length)), h) << length;
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = text;
            changed[at] = 'm';
            EXPECT_NE(HashBytes(changed), h) << at << " of " << length;
        }
    }
}

TEST(HashTableTest, FoldedKeysDifferOnlyInTheLettersAToZ)
{
    // The folded hash is the hash of the lower-cased bytes, for every byte value at every place
    // of a word and in the short tail.
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    for (int b = 0; b < 256; ++b)
        for (std::size_t length : {1u, 7u, 8u, 9u, 16u, 23u})
            for (std::size_t at = 0; at < length; ++at) {
                std::string s(length, 'Q');
                s[at] = static_cast<char>(b);
                ASSERT_EQ(FoldedHashBytes(s), HashBytes(lower(s))) << b << " at " << at << " of " << length;
            }
    TStringTable<int, TFoldedText> table;
    table.emplace(std::string("SysUtils.PAS"), 1);
    table.emplace(std::string("Unit\xc9.pas"), 2);
    for (const char* same : {"sysutils.pas", "SYSUTILS.PAS", "SysUtils.pas"})
        EXPECT_EQ(table.find(same, TFoldedText::Hash(same))->second, 1) << same;
    // Only a to z fold: not the other bytes six bits apart, nor letters beyond ASCII.
    for (const char* other : {"SysUtils\x0epas", "sysutils.pas*", "Unit\xe9.pas", "SysUtil.pas"})
        EXPECT_EQ(table.find(other, TFoldedText::Hash(other)), table.end()) << other;
}
