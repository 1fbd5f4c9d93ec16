/*
 * Builds a map from civil day to Iranian occasions out of one JSON file per verified year, then
 * answers lookups from it. The constructor decodes each file strictly, puts holidays first, picks
 * titles and drops repeats before storing the rows. A lookup copies the stored entries of the day
 * and appends the international observances, which are worked out per call and never enter the
 * map. A year whose file fails is skipped without affecting the other years.
 */
#include "TirakCore/calendar/CalendarOccasions.h"

#include "TirakCore/calendar/InternationalOccasions.h"
#include "TirakCore/calendar/IranianOccasionSelection.h"
#include "TirakCore/kit/TirakResources.h"
#include "TirakCore/platform/Json.h"
#include "TirakCore/platform/SharedFile.h"

#include <QString>
#include <QUrl>

#include <algorithm>
#include <string>

namespace tirak {

namespace {

// One row of a yearly file. The index is the row's position in the file and goes into the
// occasion's id, so reordering the rows later does not change ids.
struct EditionRow {
    std::size_t index = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    std::int64_t page = 0;
    std::string fa;
    std::string en;
    bool holiday = false;
};

struct Edition {
    std::int64_t year = 0;
    std::string source;
    std::vector<EditionRow> rows;
};

// Strict: any missing or mistyped member spoils the whole edition.
std::optional<Edition> decodeEdition(std::string_view bytes)
{
    const auto json = parseJson(bytes);
    if (!json || !json->is_object())
        return std::nullopt;
    const auto year = int64Value(member(*json, "year"));
    const auto source = stringValue(member(*json, "source"));
    const Json* rows = member(*json, "rows");
    if (!year || !source || !rows || !rows->is_array())
        return std::nullopt;
    Edition edition{*year, *source, {}};
    for (const Json& row : *rows) {
        const auto month = int64Value(member(row, "month"));
        const auto day = int64Value(member(row, "day"));
        const auto page = int64Value(member(row, "page"));
        auto fa = stringValue(member(row, "fa"));
        auto en = stringValue(member(row, "en"));
        if (!month || !day || !page || !fa || !en)
            return std::nullopt;
        bool holiday = false;
        // The flag is the one optional member: absent or null means no holiday, but another value
        // that is not a boolean rejects the edition like the other type errors.
        if (const Json* flag = member(row, "holiday"); flag && !flag->is_null()) {
            const auto value = boolValue(*flag);
            if (!value)
                return std::nullopt;
            holiday = *value;
        }
        edition.rows.push_back({edition.rows.size(), *month, *day, *page, std::move(*fa), std::move(*en), holiday});
    }
    return edition;
}

// The source address pointing at the row's page; unchanged when it is not a URL.
std::string pageURL(const std::string& source, std::int64_t page)
{
    QUrl url(QString::fromStdString(source), QUrl::StrictMode);
    if (!url.isValid())
        return source;
    // Replaces a fragment the source may already carry; page 4 makes the address end in "#page=4".
    url.setFragment(QStringLiteral("page=%1").arg(page), QUrl::StrictMode);
    if (!url.isValid())
        return source;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

} // namespace

CalendarOccasions::CalendarOccasions()
    : CalendarOccasions(TirakResources::bundle())
{
}

CalendarOccasions::CalendarOccasions(const ResourceBundle& bundle)
{
    for (std::int64_t year = verifiedIranianYears.first; year <= verifiedIranianYears.last; ++year) {
        const auto path = bundle.url("occasions-" + std::to_string(year), "json");
        if (!path)
            continue;
        const auto bytes = readFile(*path);
        if (!bytes)
            continue;
        const auto edition = decodeEdition(*bytes);
        if (!edition || edition->year != year)
            continue;

        // Holidays first, so a holiday wins over a plain row that leads to the same title.
        std::vector<const EditionRow*> ordered;
        // Pointers are sorted instead of rows, so no strings are moved. They stay valid because
        // edition->rows is not changed while they are in use.
        for (const auto& row : edition->rows)
            ordered.push_back(&row);
        // The stable partition keeps the file's order within the holidays and within the rest;
        // together with the loop below it fixes the display order of a day.
        std::stable_partition(ordered.begin(), ordered.end(), [](const EditionRow* row) { return row->holiday; });

        for (const EditionRow* row : ordered) {
            // A curated title pair wins for holidays and plain rows alike. A holiday without one
            // keeps the file's own titles, and a plain row without one is left out.
            OccasionTitles titles;
            if (auto curated = IranianOccasionSelection::selected(row->fa))
                titles = std::move(*curated);
            else if (row->holiday)
                titles = {row->fa, row->en};
            else
                continue;
            // Taken as stored: a day that does not exist is never asked for.
            auto& occasions = annual[CivilDay(year, row->month, row->day)];
            // Repeats are recognised by Persian title within the same day, so the first entry
            // stays along with its holiday flag, id and source page.
            const bool known = std::any_of(occasions.begin(), occasions.end(), [&](const Occasion& occasion) {
                return occasion.persianTitle == titles.persian;
            });
            if (known)
                continue;
            // The titles are moved from here, which is why the comparison above has to come first.
            // Row index 3 of 1405 gets the id "ir-1405-3".
            occasions.push_back(Occasion{
                .id = "ir-" + std::to_string(year) + "-" + std::to_string(row->index),
                .persianTitle = std::move(titles.persian),
                .englishTitle = std::move(titles.english),
                .isPublicHoliday = row->holiday,
                .isInternational = false,
                .isProvisional = false,
                .sourceURL = pageURL(edition->source, row->page),
            });
        }
    }
}

const CalendarOccasions& CalendarOccasions::shared()
{
    // The language makes the first call build the object exactly once, even when several threads
    // arrive together.
    static const CalendarOccasions occasions;
    return occasions;
}

std::vector<Occasion> CalendarOccasions::on(const CivilDay& day) const
{
    std::vector<Occasion> result;
    // A lookup with find adds no empty entry for a day without occasions, and the copy keeps the
    // appended observances out of the map.
    if (const auto it = annual.find(day); it != annual.end())
        result = it->second;
    auto international = InternationalOccasions::on(day);
    result.insert(result.end(), std::make_move_iterator(international.begin()),
                  std::make_move_iterator(international.end()));
    return result;
}

} // namespace tirak
