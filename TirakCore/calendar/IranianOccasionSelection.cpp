/*
 * Translates the formal titles of Iranian occasions into short Persian and English display titles.
 * Each source title in a constant table is brought to Unicode NFC and indexed in a hash map on
 * first use. An incoming title goes through the same nfcKey step before the lookup, so both sides
 * are compared in one form. The map holds pointers to table rows rather than copies, while the
 * caller receives strings of its own. After the first lookup has built the map, it is only read.
 */
#include "TirakCore/calendar/IranianOccasionSelection.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <array>
#include <unordered_map>

namespace tirak {

namespace {

// Zero-width non-joiners are written \u200c so that no editor drops them.
constexpr std::array<CuratedOccasion, 62> curated{{
    // Official holidays
    {"آغاز نوروز", "نوروز", "Nowruz (Persian New Year)"},
    {"عید نوروز", "تعطیلات نوروز", "Nowruz holiday"},
    {"روز جمهوری اسلامی ایران", "روز جمهوری اسلامی", "Islamic Republic Day"},
    {"روز طبیعت", "سیزده\u200cبه\u200cدر (روز طبیعت)", "Sizdah Bedar (Nature Day)"},
    {"سالگرد درگذشت امام خمینی", "رحلت امام خمینی", "Anniversary of Imam Khomeini’s death"},
    {"قیام خونین ۱۵ خرداد", "قیام ۱۵ خرداد", "15 Khordad uprising"},
    {"پیروزی انقلاب اسلامی ایران و سقوط نظام شاهنشاهی", "پیروزی انقلاب اسلامی", "Victory of the Islamic Revolution"},
    {"روز ملی شدن صنعت نفت ایران", "ملی شدن صنعت نفت", "Oil Nationalization Day"},
    {"عید سعید فطر", "عید فطر", "Eid al-Fitr"},
    {"دومین روز عید فطر", "دومین روز عید فطر", "Second day of Eid al-Fitr"},
    {"عید سعید قربان", "عید قربان", "Eid al-Adha"},
    {"عید سعید غدیر خم", "عید غدیر", "Eid al-Ghadir"},
    {"تاسوعای حسینی", "تاسوعا", "Tasua"},
    {"عاشورای حسینی", "عاشورا", "Ashura"},
    {"اربعین حسینی", "اربعین", "Arbaeen"},
    {"شهادت حضرت امام علی", "شهادت امام علی", "Martyrdom of Imam Ali"},
    {"شهادت حضرت امام جعفر صادق", "شهادت امام جعفر صادق", "Martyrdom of Imam Jafar Sadiq"},
    {"رحلت حضرت رسول اکرم", "رحلت پیامبر اکرم", "Demise of the Prophet Muhammad"},
    {"شهادت حضرت امام حسن مجتبی", "شهادت امام حسن مجتبی", "Martyrdom of Imam Hasan"},
    {"شهادت حضرت امام رضا", "شهادت امام رضا", "Martyrdom of Imam Reza"},
    {"شهادت حضرت امام حسن عسکری و آغاز امامت حضرت ولی\u200cعصر", "شهادت امام حسن عسکری",
     "Martyrdom of Imam Hasan Askari"},
    {"ولادت حضرت رسول اکرم", "ولادت پیامبر اکرم", "Birth of the Prophet Muhammad"},
    {"ولادت حضرت امام جعفر صادق مؤسس مذهب جعفری", "ولادت امام جعفر صادق", "Birth of Imam Jafar Sadiq"},
    {"شهادت حضرت فاطمة زهرا", "شهادت حضرت فاطمه", "Martyrdom of Fatimah"},
    {"ولادت حضرت امام علی", "روز پدر (تولد امام علی)", "Father’s Day in Iran (Imam Ali’s birthday)"},
    {"روز پدر (ایران)", "روز پدر (تولد امام علی)", "Father’s Day in Iran (Imam Ali’s birthday)"},
    {"مبعث حضرت رسول اکرم", "عید مبعث", "Mab’ath (the Prophet’s mission)"},
    {"ولادت حضرت قائم", "نیمهٔ شعبان (ولادت امام زمان)", "Mid-Sha’ban (Imam Mahdi’s birthday)"},
    // Culture and history
    {"زادروز زرتشت پیامبر", "زادروز زرتشت", "Zoroaster’s birthday"},
    {"روز بزرگداشت سعدی", "روز سعدی", "Saadi Day"},
    {"روز بزرگداشت حافظ", "روز حافظ", "Hafez Day"},
    {"روز بزرگداشت مولوی", "روز مولوی", "Rumi Day"},
    {"روز بزرگداشت حکیم عمر خیام", "روز خیام", "Khayyam Day"},
    {"روز پاسداشت زبان فارسی و بزرگداشت حکیم ابوالقاسم فردوسی", "روز فردوسی و زبان فارسی",
     "Ferdowsi Day (Persian Language Day)"},
    {"روز شعر و ادب فارسی", "روز شعر و ادب فارسی", "Persian Poetry and Literature Day"},
    {"روز ملی خلیج فارس", "روز خلیج فارس", "Persian Gulf Day"},
    {"فتح خرمشهر در عملیات بیت\u200cالمقدس و روز مقاومت، ایثار و پیروزی", "آزادسازی خرمشهر",
     "Liberation of Khorramshahr"},
    {"صدور فرمان مشروطیت", "روز مشروطیت", "Constitutional Revolution Day"},
    {"سالروز کودتای ۲۸ مرداد", "کودتای ۲۸ مرداد", "Anniversary of the 1953 coup"},
    {"آغاز جنگ تحمیلی", "آغاز جنگ تحمیلی", "Start of the Iran–Iraq War"},
    {"بازگشت حضرت امام خمینی به ایران و آغاز دههٔ مبارک فجر انقلاب اسلامی", "آغاز دههٔ فجر",
     "Imam Khomeini’s return to Iran (Ten-Day Dawn)"},
    // Days of people and professions
    {"ولادت حضرت فاطمة زهرا (هشتم قبل از هجرت) و روز زن", "روز زن (تولد حضرت فاطمه)",
     "Women’s Day in Iran (Fatimah’s birthday)"},
    {"ولادت حضرت معصومه و روز دختران", "روز دختر", "Girls’ Day in Iran"},
    {"ولادت امام محمدتقی و روز پسر", "روز پسر", "Boys’ Day in Iran"},
    {"ولادت حضرت علی اکبر و روز جوان", "روز جوان", "Youth Day in Iran"},
    {"روز جهانی کودک", "روز کودک (ایران)", "Children’s Day in Iran"},
    {"روز معلم", "روز معلم", "Teachers’ Day in Iran"},
    {"روز دانش\u200cآموز", "روز دانش\u200cآموز", "Pupils’ Day in Iran"},
    {"روز دانشجو", "روز دانشجو", "Students’ Day in Iran"},
    {"ولادت حضرت زینب و روز پرستار", "روز پرستار", "Nurses’ Day in Iran"},
    {"روز پزشک", "روز پزشک", "Doctors’ Day in Iran"},
    {"روز مهندسی", "روز مهندس", "Engineers’ Day in Iran"},
    {"روز خبرنگار", "روز خبرنگار", "Journalists’ Day in Iran"},
    {"روز آتش\u200cنشانی و ایمنی", "روز آتش\u200cنشانی", "Firefighters’ Day in Iran"},
    {"روز سینما", "روز سینما", "Cinema Day in Iran"},
    {"روز کتاب، کتابخوانی و کتابدار", "روز کتاب", "Book Day in Iran"},
    {"روز درختکاری", "روز درختکاری", "Arbor Day in Iran"},
    // Seasonal and religious observances
    {"شب یلدا", "شب یلدا", "Yalda Night"},
    {"ولادت حضرت رسول اکرم به روایت اهل سنت", "ولادت پیامبر (به روایت اهل سنت)",
     "Birth of the Prophet (Sunni tradition)"},
    {"روز عرفه (روز نیایش)", "روز عرفه", "Day of Arafah"},
    {"شب قدر", "شب قدر", "Night of Qadr"},
    {"روز جهانی قدس (آخرین جمعه ماه رمضان)", "روز قدس", "Quds Day"},
}};

// Composes sequences that look alike but are encoded differently: alef followed by a combining
// madda (U+0627 U+0653) becomes the single letter U+0622, so either spelling of a title gives the
// same text. Zero-width non-joiners are left in place by NFC and still count in the comparison.
icu::UnicodeString normalized(std::string_view text)
{
    UErrorCode status = U_ZERO_ERROR;
    // The normalizer is a shared instance owned by ICU and must not be deleted here.
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    // The length is passed explicitly because a string_view need not end in a null character.
    const icu::UnicodeString source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The status has to be checked before nfc is used, since a failed call gives no usable
    // normalizer. The text is then returned as it came, and a lookup can still succeed if its
    // bytes already equal a stored key.
    if (U_FAILURE(status))
        return source;
    icu::UnicodeString result = nfc->normalize(source, status);
    return U_SUCCESS(status) ? result : source;
}

// Goes back to UTF-8 so that the key is a plain std::string, which the standard hash and equality
// compare byte by byte. Keys for the map and for lookups must both come from here; a raw title
// could miss its row.
std::string nfcKey(std::string_view text)
{
    // toUTF8String appends to its argument, so the key has to start empty.
    std::string key;
    normalized(text).toUTF8String(key);
    return key;
}

// Source title in NFC → its row, built once.
const std::unordered_map<std::string, const CuratedOccasion*>& index()
{
    // A function-local static is initialized once even when several threads arrive together, and
    // the const map is safe to read concurrently afterwards. The row pointers stay valid because
    // the curated array lives as long as the program.
    static const auto map = [] {
        std::unordered_map<std::string, const CuratedOccasion*> result;
        // emplace keeps the existing entry, so if two source titles had the same NFC form, the
        // earlier row would win. Different source titles may share display titles, as the two
        // Father's Day rows do.
        for (const auto& row : curated)
            result.emplace(nfcKey(row.sourceTitle), &row);
        return result;
    }();
    return map;
}

} // namespace

// Matches the whole title, never a part of it. "عید سعید فطر" finds its row and gives "عید فطر"
// and "Eid al-Fitr", but passing that short title back in gives none, because it is not a source
// title itself. Callers should therefore look up the title from the data, not one already
// translated. A miss is an ordinary result and not an error.
std::optional<OccasionTitles> IranianOccasionSelection::selected(std::string_view title)
{
    const auto& map = index();
    const auto it = map.find(nfcKey(title));
    if (it == map.end())
        return std::nullopt;
    return OccasionTitles{std::string(it->second->persianTitle), std::string(it->second->englishTitle)};
}

// Rows in written order, with source titles as typed above rather than as the NFC keys of the
// index.
std::span<const CuratedOccasion> IranianOccasionSelection::table() { return curated; }

} // namespace tirak
