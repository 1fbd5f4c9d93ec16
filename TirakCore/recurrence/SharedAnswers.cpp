#include "TirakCore/recurrence/SharedAnswers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>

#include <sys/mman.h>

namespace tirak::recurrence {

namespace {

// A slot of `Words` words. The low half of the first is its version, odd while a write is under way;
// its high half and the other words are the entry.
template <std::size_t Words>
struct alignas(Words * 8) Slot {
    using Entry = std::array<std::uint64_t, Words>;
    static constexpr std::uint64_t versionBits = 0xffff'ffff;

    std::atomic<std::uint64_t> word[Words];

    // The entry as one write left it; false where a write is under way.
    bool read(Entry& entry) const
    {
        const std::uint64_t first = word[0].load(std::memory_order_acquire);
        if (first & 1) return false;
        entry[0] = first;
        for (std::size_t i = 1; i < Words; ++i) entry[i] = word[i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        return word[0].load(std::memory_order_relaxed) == first;
    }
    // Writes the entry, but where another write is under way (the answer is then left unkept).
    void write(const Entry& entry)
    {
        std::uint64_t first = word[0].load(std::memory_order_relaxed);
        if ((first & 1) || !word[0].compare_exchange_strong(first, first + 1, std::memory_order_acquire)) return;
        std::atomic_thread_fence(std::memory_order_release);
        for (std::size_t i = 1; i < Words; ++i) word[i].store(entry[i], std::memory_order_relaxed);
        word[0].store((entry[0] & ~versionBits) | ((first + 2) & versionBits), std::memory_order_release);
    }
};

// Slots in sets of `Ways`, a set picked by the caller from its key's hash.
template <std::size_t Words, std::size_t Slots, std::size_t Ways>
struct Table {
    static constexpr std::size_t sets = Slots / Ways;
    static_assert((sets & (sets - 1)) == 0);
    using Entry = typename Slot<Words>::Entry;

    Slot<Words> slots[Slots];

    // The entry `same` accepts in `set`, where there is one.
    template <class Same>
    bool find(std::size_t set, Same&& same, Entry& entry) const
    {
        for (std::size_t way = 0; way < Ways; ++way)
            if (slots[set * Ways + way].read(entry) && same(entry)) return true;
        return false;
    }
    // Writes `entry` over the one `same` accepts in `set`, an empty slot, or one in turn; `merged` gives
    // what to write over an entry `same` accepts.
    template <class Same, class Merged>
    void keep(std::size_t set, const Entry& entry, Same&& same, Merged&& merged)
    {
        thread_local unsigned turn = 0;
        Slot<Words>* empty = nullptr;
        Entry found;
        for (std::size_t way = 0; way < Ways; ++way) {
            Slot<Words>& slot = slots[set * Ways + way];
            if (!slot.read(found)) continue;
            if (same(found)) return slot.write(merged(found));
            if (!empty && isEmpty(found)) empty = &slot;
        }
        (empty ? *empty : slots[set * Ways + turn++ % Ways]).write(entry);
    }
    void clear()
    {
        for (Slot<Words>& slot : slots) slot.write(Entry{});
    }
    static bool isEmpty(const Entry& entry)
    {
        for (std::size_t i = 1; i < Words; ++i)
            if (entry[i]) return false;
        return (entry[0] >> 32) == 0;
    }
};

std::uint64_t mixed(std::uint64_t value)
{
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ull;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebull;
    return value ^ (value >> 31);
}

std::uint64_t placeOf(int type, std::int64_t where)
{
    return mixed((static_cast<std::uint64_t>(type) << 56) ^ static_cast<std::uint64_t>(where));
}

bool fits32(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max();
}

// A day's fields in four words: the day in the first's high half; the type, month, leap month, day of the
// month and year; the extended year, era and day of the year; the week of the year for each week start.
using DayTable = Table<4, 1 << 16, 2>;
// Months' first days, set by the 32 days they fall in: at most two begin in them.
using MonthTable = Table<4, 1 << 14, 4>;
// Times and largest values: the answer in the first word's high half, the key in the others.
using AnswerTable = Table<8, 1 << 17, 2>;

// 131,072 times and largest values, 65,536 days and 16,384 months' first days (10.5 MiB): what a walk of
// the months of eight centuries asks in one calendar type, so that a walk of other series finds it.
struct Tables {
    AnswerTable answers;
    DayTable days;
    MonthTable months;
};

// Made once, of memory the system gives zeroed as it is first touched; in pages of 2 MiB where it has
// them, as a walk touches pages all over the tables and small pages would each be faulted in. None where
// the system has no memory to give: nothing is then kept.
Tables* tables()
{
    static Tables* const made = []() -> Tables* {
        constexpr std::size_t hugePage = std::size_t{2} << 20;
        const std::size_t size = (sizeof(Tables) + hugePage - 1) / hugePage * hugePage;
        void* mapped = mmap(nullptr, size + hugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) return nullptr;
        const auto start = (reinterpret_cast<std::uintptr_t>(mapped) + hugePage - 1) & ~(hugePage - 1);
        madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
        return reinterpret_cast<Tables*>(start);
    }();
    return made;
}

std::optional<DayTable::Entry> packed(int type, DayNumber day, const DayFields& fields)
{
    const auto within = [](int value, int low, int high) { return value >= low && value <= high; };
    if (!fits32(day) || !within(fields.era, INT16_MIN, INT16_MAX) || !within(fields.month, 0, 255)
        || !within(fields.leap, 0, 255) || !within(fields.date, 0, 255) || !within(fields.dayOfYear, 0, 65535)
        || !within(fields.weekOfYear, 0, 255))
        return std::nullopt;
    const auto unsigned32 = [](int value) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(value)); };
    DayTable::Entry entry{};
    entry[0] = unsigned32(static_cast<int>(day)) << 32;
    entry[1] = static_cast<std::uint64_t>(type + 1) | unsigned32(fields.month) << 8 | unsigned32(fields.leap) << 16
               | unsigned32(fields.date) << 24 | unsigned32(fields.year) << 32;
    entry[2] = unsigned32(fields.extendedYear) | (unsigned32(fields.era) & 0xffff) << 32
               | unsigned32(fields.dayOfYear) << 48;
    return entry;
}

DayNumber dayOf(const DayTable::Entry& entry) { return static_cast<std::int32_t>(entry[0] >> 32); }
int typeOf(const DayTable::Entry& entry) { return static_cast<int>(entry[1] & 0xff) - 1; }

DayFields unpacked(const DayTable::Entry& entry, int weekStart)
{
    DayFields fields;
    fields.month = static_cast<int>(entry[1] >> 8 & 0xff);
    fields.leap = static_cast<int>(entry[1] >> 16 & 0xff);
    fields.date = static_cast<int>(entry[1] >> 24 & 0xff);
    fields.year = static_cast<std::int32_t>(entry[1] >> 32);
    fields.extendedYear = static_cast<std::int32_t>(entry[2] & 0xffff'ffff);
    fields.era = static_cast<std::int16_t>(entry[2] >> 32 & 0xffff);
    fields.dayOfYear = static_cast<int>(entry[2] >> 48);
    fields.weekday = weekdayOf(dayOf(entry));
    fields.weekOfYear = weekStart >= 1 && weekStart <= 7 ? static_cast<int>(entry[3] >> (8 * (weekStart - 1)) & 0xff) : 0;
    return fields;
}

std::size_t daySet(int type, DayNumber day)
{
    // Each 32 days of a type in 32 sets side by side.
    return (placeOf(type, floorDivide(day, 32)) << 5 | static_cast<std::uint64_t>(day & 31)) & (DayTable::sets - 1);
}

std::size_t monthSet(int type, std::int64_t block)
{
    return (placeOf(type, floorDivide(block, 16)) << 4 | static_cast<std::uint64_t>(block & 15)) & (MonthTable::sets - 1);
}

AnswerTable::Entry answerEntry(const AnswerKey& key, std::int32_t answer)
{
    AnswerTable::Entry entry{};
    entry[0] = static_cast<std::uint64_t>(static_cast<std::uint32_t>(answer)) << 32;
    for (std::size_t i = 0; i < 7; ++i) entry[i + 1] = key.words[i];
    return entry;
}

std::size_t answerSet(const AnswerTable::Entry& entry)
{
    // The key's words weighed by odd numbers of no pattern, summed and mixed.
    static constexpr std::uint64_t weights[] = {0x9e3779b97f4a7c15, 0xc2b2ae3d27d4eb4f, 0x165667b19e3779f9,
                                                0xd6e8feb86659fd93, 0xa0761d6478bd642f, 0xe7037ed1a0b428db,
                                                0x8ebc6af09c88c6e3};
    std::uint64_t sum = 0;
    for (std::size_t i = 1; i < entry.size(); ++i) sum += entry[i] * weights[i - 1];
    return mixed(sum) & (AnswerTable::sets - 1);
}

} // namespace

const std::size_t SharedAnswers::bytes = sizeof(Tables);

std::optional<DayFields> SharedAnswers::fields(int type, int weekStart, DayNumber day)
{
    Tables* kept = tables();
    DayTable::Entry found;
    if (!kept || !fits32(day) || !kept->days.find(
                            daySet(type, day),
                            [&](const DayTable::Entry& entry) { return typeOf(entry) == type && dayOf(entry) == day; },
                            found))
        return std::nullopt;
    return unpacked(found, weekStart);
}

void SharedAnswers::keep(int type, int weekStart, DayNumber day, const DayFields& fields)
{
    Tables* tablesKept = tables();
    auto entry = packed(type, day, fields);
    if (!tablesKept || !entry) return;
    const int shift = 8 * (weekStart - 1);
    if (weekStart >= 1 && weekStart <= 7) (*entry)[3] = static_cast<std::uint64_t>(fields.weekOfYear) << shift;
    tablesKept->days.keep(
        daySet(type, day), *entry,
        [&](const DayTable::Entry& kept) { return typeOf(kept) == type && dayOf(kept) == day; },
        [&](DayTable::Entry kept) {
            if (fields.weekOfYear && weekStart >= 1 && weekStart <= 7)
                kept[3] = (kept[3] & ~(std::uint64_t{0xff} << shift)) | (*entry)[3];
            return kept;
        });
}

std::optional<std::pair<DayNumber, DayFields>> SharedAnswers::monthStart(int type, DayNumber day, int within)
{
    Tables* kept = tables();
    if (!kept || !fits32(day)) return std::nullopt;
    std::optional<std::pair<DayNumber, DayFields>> latest;
    const std::int64_t block = floorDivide(day, 32);
    for (const std::int64_t inBlock : {block, block - 1}) {
        const std::size_t set = monthSet(type, inBlock);
        MonthTable::Entry entry;
        for (std::size_t way = 0; way < 4; ++way) {
            if (!kept->months.slots[set * 4 + way].read(entry) || typeOf(entry) != type) continue;
            const DayNumber first = dayOf(entry);
            if (first <= day && day - first < within && (!latest || first > latest->first))
                latest.emplace(first, unpacked(entry, 0));
        }
    }
    return latest;
}

void SharedAnswers::keepMonthStart(int type, DayNumber first, const DayFields& fields)
{
    DayFields start = fields;
    start.weekOfYear = 0;
    Tables* kept = tables();
    const auto entry = packed(type, first, start);
    if (!kept || !entry) return;
    kept->months.keep(
        monthSet(type, floorDivide(first, 32)), *entry,
        [&](const MonthTable::Entry& kept) { return typeOf(kept) == type && dayOf(kept) == first; },
        [&](const MonthTable::Entry& kept) { return kept; });
}

std::optional<std::int32_t> SharedAnswers::answer(const AnswerKey& key)
{
    Tables* kept = tables();
    if (!kept) return std::nullopt;
    const AnswerTable::Entry wanted = answerEntry(key, 0);
    AnswerTable::Entry found;
    if (!kept->answers.find(
            answerSet(wanted),
            [&](const AnswerTable::Entry& entry) { return std::equal(entry.begin() + 1, entry.end(), wanted.begin() + 1); },
            found))
        return std::nullopt;
    return static_cast<std::int32_t>(found[0] >> 32);
}

void SharedAnswers::keep(const AnswerKey& key, std::int32_t answer)
{
    Tables* kept = tables();
    if (!kept) return;
    const AnswerTable::Entry entry = answerEntry(key, answer);
    kept->answers.keep(
        answerSet(entry), entry,
        [&](const AnswerTable::Entry& kept) { return std::equal(kept.begin() + 1, kept.end(), entry.begin() + 1); },
        [&](const AnswerTable::Entry&) { return entry; });
}

void SharedAnswers::forget()
{
    if (Tables* kept = tables()) {
        kept->days.clear();
        kept->months.clear();
        kept->answers.clear();
    }
}

} // namespace tirak::recurrence
