#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// Asks the processor to fetch the cache line holding `p` (which is never read). An asm
/// statement rather than __builtin_prefetch: GCC takes a loop that does nothing but the builtin
/// for a loop without effect and drops it whole.
inline void FetchAhead(const void* p)
{
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

namespace hash_detail {
/// The eight bytes of `w` with the letters A to Z lower-cased, all at once.
inline std::uint64_t LowerWord(std::uint64_t w)
{
    constexpr std::uint64_t ones = 0x0101010101010101ull, high = 0x8080808080808080ull;
    const std::uint64_t low7 = w & ~high;
    // A byte's top bit after adding: at least 'A', at least 'Z' + 1; bytes from 0x80 up are no letters.
    const std::uint64_t fromA = low7 + (0x80 - 'A') * ones, pastZ = low7 + (0x80 - 'Z' - 1) * ones;
    return w | (((fromA & ~pastZ & ~w) & high) >> 2);
}

template <bool Folded>
std::uint64_t HashWords(std::string_view s, std::uint64_t seed)
{
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull, k2 = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t h = seed ^ (s.size() * k1);
    const char* p = s.data();
    std::size_t n = s.size();
    while (n >= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, 8);
        if constexpr (Folded)
            w = LowerWord(w);
        h = (h ^ (w * k2)) * k1;
        h ^= h >> 29;
        p += 8;
        n -= 8;
    }
    if (n > 0) {
        // The last n bytes as a number whose higher bytes are zero (as a copy of them into a
        // zeroed word would give), read in whole words: a copy of a length not known in advance
        // goes a byte at a time.
        std::uint64_t w;
        if (s.size() >= 8) {
            std::memcpy(&w, p + n - 8, 8);
            w >>= 8 * (8 - n);
        } else if (n >= 4) {
            std::uint32_t lo, hi;
            std::memcpy(&lo, p, 4);
            std::memcpy(&hi, p + n - 4, 4);
            w = lo | std::uint64_t{hi} << 8 * (n - 4);
        } else {
            const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])} << 8 * i; };
            w = byte(0) | byte(n / 2) | byte(n - 1);
        }
        if constexpr (Folded)
            w = LowerWord(w);
        h = (h ^ (w * k2)) * k1;
    }
    h ^= h >> 32;
    h *= k2;
    h ^= h >> 29;
    return h;
}
} // namespace hash_detail

/// A 64-bit hash of bytes, eight at a time. Equal bytes give equal hashes in every run.
inline std::uint64_t HashBytes(std::string_view s, std::uint64_t seed = 0) { return hash_detail::HashWords<false>(s, seed); }

/// HashBytes of `s` with its letters A to Z lower-cased, without a lower-cased copy.
inline std::uint64_t FoldedHashBytes(std::string_view s, std::uint64_t seed = 0) { return hash_detail::HashWords<true>(s, seed); }

/// An open-addressing index of entry numbers: each slot holds 32 bits of an entry's hash and
/// the entry's number, so a probe reads one small array and compares an entry only when those
/// bits agree. The entries themselves live elsewhere (the caller's), numbered from 0.
class THashSlots {
public:
    static constexpr std::uint32_t npos = 0xFFFFFFFFu;

    /// The number of the entry with this hash for which `match(number)` holds, or npos.
    template <class Match>
    std::uint32_t Find(std::uint64_t hash, Match&& match) const
    {
        if (slots_.empty())
            return npos;
        const std::size_t mask = slots_.size() - 1;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
            const std::uint64_t s = slots_[i];
            if (s == 0)
                return npos;
            if (static_cast<std::uint32_t>(s >> 32) == tag && match(static_cast<std::uint32_t>(s) - 1))
                return static_cast<std::uint32_t>(s) - 1;
        }
    }

    /// Asks the processor to fetch the slot a probe for `hash` starts at.
    void PrefetchSlot(std::uint64_t hash) const
    {
        if (!slots_.empty())
            FetchAhead(&slots_[(hash >> 32) & (slots_.size() - 1)]);
    }
    /// The first entry number a Find for `hash` would compare, when it lies within the first
    /// slots of the probe (which a PrefetchSlot fetched), else npos: a guess of the entry Find
    /// will find.
    std::uint32_t FirstGuess(std::uint64_t hash) const
    {
        if (slots_.empty())
            return npos;
        const std::size_t mask = slots_.size() - 1;
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        for (std::size_t k = 0, i = tag & mask; k < 8; ++k, i = (i + 1) & mask) {
            const std::uint64_t s = slots_[i];
            if (s == 0)
                return npos;
            if (static_cast<std::uint32_t>(s >> 32) == tag)
                return static_cast<std::uint32_t>(s) - 1;
        }
        return npos;
    }

    /// Adds entry `number` under `hash` (numbers below npos - 1).
    void Insert(std::uint64_t hash, std::uint32_t number)
    {
        if ((count_ + 1) * 2 > slots_.size())
            Grow();
        Place((hash >> 32 << 32) | (std::uint64_t(number) + 1));
        ++count_;
    }

    void Clear()
    {
        slots_.clear();
        count_ = 0;
    }
    std::size_t Count() const { return count_; }

private:
    void Place(std::uint64_t slot)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::uint32_t>(slot >> 32) & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
    void Grow()
    {
        std::vector<std::uint64_t> old(slots_.empty() ? 16 : slots_.size() * 2, 0);
        old.swap(slots_);
        for (std::uint64_t s : old)
            if (s != 0)
                Place(s);
    }

    std::vector<std::uint64_t> slots_;
    std::size_t count_ = 0;
};

/// Byte strings compared and hashed exactly.
struct TExactText {
    static std::uint64_t Hash(std::string_view s) { return HashBytes(s); }
    static bool Equal(std::string_view a, std::string_view b) { return a == b; }
};

/// Byte strings compared and hashed with the letters A to Z and a to z taken as the same.
struct TFoldedText {
    static std::uint64_t Hash(std::string_view s) { return FoldedHashBytes(s); }
    static bool Equal(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && Lower(a[i]) != Lower(b[i]))
                return false;
        return true;
    }
    static char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
};

/// A map from strings to values with the look of std::unordered_map (find, emplace, iteration
/// in the order of insertion), kept as entries in a deque, so an entry's address stays valid
/// until clear, and found through THashSlots. Entries are never erased one by one.
template <class TValue, class TTraits = TExactText>
class TStringTable {
public:
    using value_type = std::pair<const std::string, TValue>;
    using iterator = typename std::deque<value_type>::iterator;
    using const_iterator = typename std::deque<value_type>::const_iterator;

    static std::uint64_t Hash(std::string_view key) { return TTraits::Hash(key); }

    TStringTable() = default;
    TStringTable(TStringTable&&) noexcept = default;
    TStringTable& operator=(TStringTable&&) noexcept = default;
    // A copy's entries are new ones: its table of their addresses is made anew.
    TStringTable(const TStringTable& other) : slots_(other.slots_), entries_(other.entries_) { Address(); }
    TStringTable& operator=(const TStringTable& other)
    {
        // Entries with a const key are made anew, never assigned.
        if (this != &other)
            *this = TStringTable(other);
        return *this;
    }

    /// The entry of `key`, whose Hash the caller computed, or null: as find, without the
    /// deque's iterator arithmetic.
    value_type* FindEntry(std::string_view key, std::uint64_t hash)
    {
        const std::uint32_t n = Number(key, hash);
        return n == THashSlots::npos ? nullptr : byNumber_[n];
    }
    const value_type* FindEntry(std::string_view key, std::uint64_t hash) const
    {
        const std::uint32_t n = Number(key, hash);
        return n == THashSlots::npos ? nullptr : byNumber_[n];
    }

    iterator find(std::string_view key) { return At(Number(key, Hash(key))); }
    const_iterator find(std::string_view key) const { return At(Number(key, Hash(key))); }
    /// As find, with the key's Hash computed by the caller.
    iterator find(std::string_view key, std::uint64_t hash) { return At(Number(key, hash)); }
    const_iterator find(std::string_view key, std::uint64_t hash) const { return At(Number(key, hash)); }

    /// Adds the pair unless the key is there; as std::unordered_map::emplace.
    /// The key is copied only when it is added.
    template <class TKey>
    std::pair<iterator, bool> emplace(TKey&& key, TValue value)
    {
        const std::string_view view(key);
        const std::uint64_t hash = Hash(view);
        if (iterator it = find(view, hash); it != end())
            return {it, false};
        return {Add(std::string(std::forward<TKey>(key)), std::move(value), hash), true};
    }
    /// Adds a pair whose key is known to be missing, its Hash computed by the caller.
    iterator Add(std::string key, TValue value, std::uint64_t hash)
    {
        slots_.Insert(hash, static_cast<std::uint32_t>(entries_.size()));
        byNumber_.push_back(&entries_.emplace_back(std::move(key), std::move(value)));
        return entries_.end() - 1;
    }

    /// Asks the processor to fetch what a find of a key with this hash reads first: the slot.
    void PrefetchSlot(std::uint64_t hash) const { slots_.PrefetchSlot(hash); }
    /// Asks the processor to fetch both lines of the entry the slot names, once PrefetchSlot's
    /// fetch has had time to arrive.
    void PrefetchEntry(std::uint64_t hash) const
    {
        if (const value_type* e = Guess(hash)) {
            FetchAhead(e);
            FetchAhead(reinterpret_cast<const char*>(e) + sizeof(value_type) - 1);
        }
    }
    /// The entry a find of a key with this hash is likeliest to find, or null: a hint for
    /// fetching ahead, never an answer.
    const value_type* Guess(std::uint64_t hash) const
    {
        const std::uint32_t n = slots_.FirstGuess(hash);
        return n == THashSlots::npos ? nullptr : byNumber_[n];
    }

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    std::size_t count(std::string_view key) const { return find(key) != end() ? 1 : 0; }
    void clear()
    {
        slots_.Clear();
        entries_.clear();
        byNumber_.clear();
    }

private:
    std::uint32_t Number(std::string_view key, std::uint64_t hash) const
    {
        return slots_.Find(hash, [&](std::uint32_t n) { return TTraits::Equal(byNumber_[n]->first, key); });
    }
    void Address()
    {
        byNumber_.clear();
        byNumber_.reserve(entries_.size());
        for (value_type& e : entries_)
            byNumber_.push_back(&e);
    }
    iterator At(std::uint32_t n) { return n == THashSlots::npos ? entries_.end() : entries_.begin() + n; }
    const_iterator At(std::uint32_t n) const { return n == THashSlots::npos ? entries_.end() : entries_.begin() + n; }

    THashSlots slots_;
    std::deque<value_type> entries_;
    /// The address of each entry by its number: a probe reads one pointer, where the deque
    /// would divide the number into a block and a place.
    std::vector<value_type*> byNumber_;
};

/// A set of strings with the look of std::unordered_set (insert, count, find, iteration in the
/// order of insertion), its members one after another in a vector and found through THashSlots:
/// inserting a string already there hashes it and compares it once, adding one allocates
/// nothing beyond the string's own bytes (and the vector's growth), and an empty set holds no
/// memory. A member's address is valid until the next insert; members are never erased one by
/// one.
template <class TTraits = TExactText>
class TStringSet {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    TStringSet() = default;
    TStringSet(std::initializer_list<std::string_view> names)
    {
        for (std::string_view name : names)
            insert(name);
    }

    /// The hash a set of this kind keys `name` by: for a caller that asks several sets about
    /// one name (the overloads taking it).
    static std::uint64_t Hash(std::string_view name) { return TTraits::Hash(name); }

    /// Adds `name` unless it is there; as std::unordered_set::insert. The bytes are copied only
    /// when they are added.
    std::pair<const_iterator, bool> insert(std::string_view name) { return insert(name, TTraits::Hash(name)); }
    /// As insert, with the name's Hash computed by the caller.
    std::pair<const_iterator, bool> insert(std::string_view name, std::uint64_t hash)
    {
        if (const std::uint32_t n = Number(name, hash); n != THashSlots::npos)
            return {members_.begin() + n, false};
        return {Add(std::string(name), hash), true};
    }
    std::pair<const_iterator, bool> insert(std::string&& name)
    {
        const std::uint64_t hash = TTraits::Hash(name);
        if (const std::uint32_t n = Number(name, hash); n != THashSlots::npos)
            return {members_.begin() + n, false};
        return {Add(std::move(name), hash), true};
    }
    std::pair<const_iterator, bool> insert(const std::string& name) { return insert(std::string_view(name)); }
    std::pair<const_iterator, bool> insert(const char* name) { return insert(std::string_view(name)); }
    template <class TIt>
    void insert(TIt first, TIt last)
    {
        for (; first != last; ++first)
            insert(std::string_view(*first));
    }

    bool contains(std::string_view name) const { return contains(name, TTraits::Hash(name)); }
    /// As contains, with the name's Hash computed by the caller.
    bool contains(std::string_view name, std::uint64_t hash) const { return Number(name, hash) != THashSlots::npos; }
    std::size_t count(std::string_view name) const { return contains(name) ? 1 : 0; }
    const_iterator find(std::string_view name) const
    {
        const std::uint32_t n = Number(name, TTraits::Hash(name));
        return n == THashSlots::npos ? members_.end() : members_.begin() + n;
    }

    const_iterator begin() const { return members_.begin(); }
    const_iterator end() const { return members_.end(); }
    std::size_t size() const { return members_.size(); }
    bool empty() const { return members_.empty(); }
    void clear()
    {
        slots_.Clear();
        members_.clear();
    }

private:
    std::uint32_t Number(std::string_view name, std::uint64_t hash) const
    {
        return slots_.Find(hash, [&](std::uint32_t n) { return TTraits::Equal(members_[n], name); });
    }
    const_iterator Add(std::string name, std::uint64_t hash)
    {
        slots_.Insert(hash, static_cast<std::uint32_t>(members_.size()));
        members_.push_back(std::move(name));
        return members_.end() - 1;
    }

    THashSlots slots_;
    std::vector<std::string> members_;
};

/// Names in capitals, as the symbol reader keeps them.
using TNameSet = TStringSet<>;
