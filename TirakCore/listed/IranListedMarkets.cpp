/*
 * Holds the fixed catalogue of listings and offers it whole or as instruments only. listings()
 * builds the table on its first call, and instruments() copies the items from it in the same
 * order. Both return references to objects that live until the program ends, so callers may keep
 * pointers into them, as the Tehran decoders do while matching codes.
 */
#include "TirakCore/listed/IranListedMarkets.h"

namespace tirak::IranListedMarkets {

const std::vector<Listing>& listings()
{
    // A local static is initialised once, even when several threads make the first call together,
    // and is const afterwards.
    static const std::vector<Listing> table = [] {
        // The first five arguments are plain strings, so two swapped ones still compile; keep the
        // order code, id, symbol, Persian name, English name.
        const auto listing = [](const char* code, const char* id, const char* symbol, const char* fa,
                                const char* en, ListedGroup group, ListedUnit unit) {
            return Listing{code, ListedInstrument{id, symbol, fa, en, group, unit}};
        };
        // The group affects decoding too: decodeIndexArchive accepts only iranIndex listings, so
        // an index filed under another group would get no quote there.
        const ListedGroup index = ListedGroup::iranIndex;
        const ListedGroup stock = ListedGroup::iranStock;
        const ListedGroup fixed = ListedGroup::fixedIncome;
        const ListedGroup gold = ListedGroup::goldFund;
        // The unit is a label. The Tehran archive decoders do not read it, so changing it here
        // converts no price.
        const ListedUnit points = ListedUnit::points;
        const ListedUnit share = ListedUnit::tomanPerShare;
        const ListedUnit fundUnit = ListedUnit::tomanPerUnit;
        return std::vector<Listing>{
            listing("32097828799138957", "IR-TEDPIX", "TEDPIX", "شاخص کل بورس تهران", "Tehran All-Share Index", index, points),
            listing("67130298613737946", "IR-EQUAL", "TSE EW", "شاخص کل هم\u200cوزن", "Tehran Equal-Weighted Index", index, points),
            listing("43685683301327984", "IR-IFX", "IFX", "شاخص کل فرابورس", "Iran Fara Bourse Index", index, points),
            listing("46348559193224090", "IR-FOOLAD", "فولاد", "فولاد مبارکه اصفهان", "Mobarakeh Steel", stock, share),
            listing("35425587644337450", "IR-FEMELI", "فملی", "ملی صنایع مس ایران", "National Iranian Copper", stock, share),
            listing("25244329144808274", "IR-FARS", "فارس", "صنایع پتروشیمی خلیج فارس", "Persian Gulf Petrochemical Industries", stock, share),
            listing("778253364357513", "IR-WEBMELLAT", "وبملت", "بانک ملت", "Bank Mellat", stock, share),
            listing("2400322364771558", "IR-SHASTA", "شستا", "سرمایه\u200cگذاری تأمین اجتماعی", "Social Security Investment", stock, share),
            listing("65883838195688438", "IR-KHODRO", "خودرو", "ایران\u200cخودرو", "Iran Khodro", stock, share),
            listing("51617145873056483", "IR-SHETRAN", "شتران", "پالایش نفت تهران", "Tehran Oil Refining", stock, share),
            listing("55127657985997520", "IR-ARYA", "آریا", "پلیمر آریا ساسول", "Arya Sasol Polymer", stock, share),
            listing("13235547361447092", "IR-ZAGROS", "زاگرس", "پتروشیمی زاگرس", "Zagros Petrochemical", stock, share),
            listing("58741071099161284", "IR-FARABOURS", "فرابورس", "فرابورس ایران", "Iran Fara Bourse", stock, share),
            listing("1438514795814416", "IR-YAGHOOT", "یاقوت", "صندوق یاقوت آگاه", "Agah Yaghoot Fund", fixed, fundUnit),
            listing("3846143218462419", "IR-AFRAN", "افران", "صندوق افرا نماد پایدار", "Afra Namad Paydar Fund", fixed, fundUnit),
            listing("34718633636164421", "IR-KAMAND", "کمند", "صندوق درآمد ثابت کمند", "Kamand Fixed Income Fund", fixed, fundUnit),
            listing("46700660505281786", "IR-TALA", "طلا", "صندوق طلای لوتوس", "Lotus Parsian Gold Fund", gold, fundUnit),
            listing("34144395039913458", "IR-AYAR", "عیار", "صندوق طلای عیار مفید", "Mofid Ayar Gold Fund", gold, fundUnit),
            listing("12390706505809150", "IR-GOHAR", "گوهر", "صندوق طلای کیان", "Kian Gold Fund", gold, fundUnit),
            listing("25559236668122210", "IR-KAHRUBA", "کهربا", "صندوق طلای کهربا", "Kahruba Gold Fund", gold, fundUnit),
        };
    }();
    return table;
}

const std::vector<ListedInstrument>& instruments()
{
    // The initialiser calls listings(), so the table exists first whichever function a caller uses
    // first. listings() must therefore not call back into this one.
    static const std::vector<ListedInstrument> items = [] {
        std::vector<ListedInstrument> result;
        for (const Listing& listing : listings()) result.push_back(listing.item);
        return result;
    }();
    return items;
}

} // namespace tirak::IranListedMarkets
