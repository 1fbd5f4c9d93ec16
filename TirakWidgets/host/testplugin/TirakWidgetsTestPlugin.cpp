// A plug-in of two small kinds for the host's tests and benchmarks.
//
// "test.steps" (small, medium): three entries a minute apart from the host's
// now; its "policy" parameter picks the reload policy (atEnd, after: now +
// 300 s, never). The face fills with the scheme's colour, writes the entry's
// number, links the whole face to a day URL and has two intent buttons:
// "test.succeed" and "test.fail".
// "test.live" (large): an entry at the host's now and one two seconds later,
// repainted every second; not in the legacy set.

#include "TirakWidgets/host/WidgetBundleInterface.h"

#include <QFont>
#include <QJsonArray>
#include <QObject>

#include <memory>

namespace {

using namespace tirak::widgets;
using namespace std::chrono_literals;

// An index of 0 to 2 is the place in the timeline, and -1 marks the placeholder. The price is the
// configured value as text, empty when none is set.
struct StepEntry final : WidgetEntry {
    WidgetDate when;
    int index = 0;
    QString price;
    WidgetDate date() const override { return when; }
};

class StepsKind final : public WidgetKind {
public:
    // Takes a reference to the plug-in's pointer, not the pointer's value: the kinds are built
    // while it is still null, and see the host once initialize() has stored it. Whatever reads the
    // clock must therefore run after initialize().
    explicit StepsKind(WidgetHostServices*& host) : host_(host) {}

    WidgetKindDescription description() const override
    {
        return {QStringLiteral("test.steps"), QStringLiteral("Steps"), QStringLiteral("Three entries a minute apart."),
                {WidgetFamily::systemSmall, WidgetFamily::systemMedium}};
    }

    // Covers three shapes of parameter: fixed options with a default, options marked as dynamic,
    // and a searchable list with a minimum and a maximum count.
    ConfigurationSchema configurationSchema() const override
    {
        ConfigurationParameter policy;
        policy.id = QStringLiteral("policy");
        policy.title = QStringLiteral("Reload");
        policy.options = {{QStringLiteral("atEnd"), QStringLiteral("At end"), {}},
                          {QStringLiteral("after"), QStringLiteral("After five minutes"), {}},
                          {QStringLiteral("never"), QStringLiteral("Never"), {}}};
        policy.defaultValue = QStringLiteral("atEnd");

        ConfigurationParameter price;
        price.id = QStringLiteral("price");
        price.title = QStringLiteral("Price");
        price.options = {{QStringLiteral("USD"), QStringLiteral("US dollar"), {}},
                         {QStringLiteral("EUR"), QStringLiteral("Euro"), {}},
                         {QStringLiteral("BTC"), QStringLiteral("Bitcoin"), {}},
                         {QStringLiteral("HYPE"), QStringLiteral("Hyperliquid"), {}}};
        // The list above has HYPE while options() does not return it for this parameter, so a
        // caller can see which of the two it was given.
        price.dynamicOptions = true;

        ConfigurationParameter prices;
        prices.id = QStringLiteral("prices");
        prices.title = QStringLiteral("Prices");
        prices.type = ConfigurationParameter::Type::entityList;
        // One to three values; the single USD from defaultValue() already meets the minimum.
        prices.minimumCount = 1;
        prices.maximumCount = 3;
        prices.searchable = true;
        return {QStringLiteral("Choose"), {policy, price, prices}};
    }

    // "price" gets its full list whatever the search text is, and only "prices" is filtered. Other
    // names, "policy" among them, get an empty list.
    std::vector<ConfigurationOption> options(const QString& parameter, const QString& search) const override
    {
        if (parameter == QStringLiteral("price"))
            return {{QStringLiteral("USD"), QStringLiteral("US dollar"), {}},
                    {QStringLiteral("EUR"), QStringLiteral("Euro"), {}},
                    {QStringLiteral("BTC"), QStringLiteral("Bitcoin"), {}}};
        if (parameter != QStringLiteral("prices")) return {};
        std::vector<ConfigurationOption> all{{QStringLiteral("USD"), QStringLiteral("US dollar"), QStringLiteral("USD")},
                                             {QStringLiteral("EUR"), QStringLiteral("Euro"), QStringLiteral("EUR")},
                                             {QStringLiteral("AED"), QStringLiteral("UAE dirham"), QStringLiteral("AED")},
                                             {QStringLiteral("BTC"), QStringLiteral("Bitcoin"), QStringLiteral("BTC")}};
        // An option stays when its title or its value contains the text, in any case: "eur" leaves
        // only Euro, "d" leaves USD and AED. An empty search keeps all four.
        std::erase_if(all, [&](const ConfigurationOption& option) {
            return !search.isEmpty() && !option.title.contains(search, Qt::CaseInsensitive)
                && !option.value.contains(search, Qt::CaseInsensitive);
        });
        return all;
    }

    // "policy" gets a null value here, since its default stands in the schema; the other two have
    // theirs only here.
    QJsonValue defaultValue(const QString& parameter) const override
    {
        if (parameter == QStringLiteral("price")) return QStringLiteral("EUR");
        if (parameter == QStringLiteral("prices")) return QJsonArray{QStringLiteral("USD")};
        return {};
    }

    WidgetEntryPtr placeholder(const TimelineContext&) const override
    {
        auto entry = std::make_shared<StepEntry>();
        entry->when = host_->now();
        // No timeline entry has this index, so a placeholder can be told from a real entry by its
        // label, which starts with -1.
        entry->index = -1;
        return entry;
    }

    void snapshot(const TimelineContext& context, const WidgetConfiguration& configuration,
                  EntryCallback done) const override
    {
        // Taking front() relies on timeline() putting three entries in every answer; with an empty
        // list it would be undefined. The snapshot is thus the entry with index 0, dated at the
        // host's now.
        timeline(context, configuration, [done](WidgetTimeline timeline) { done(timeline.entries.front()); });
    }

    void timeline(const TimelineContext&, const WidgetConfiguration& configuration,
                  TimelineCallback done) const override
    {
        // Read once, so the entries lie exactly 0, 60 and 120 seconds from the same moment even
        // when the clock moves on meanwhile.
        const WidgetDate now = host_->now();
        WidgetTimeline result;
        for (int i = 0; i < 3; ++i) {
            auto entry = std::make_shared<StepEntry>();
            entry->when = now + i * 60s;
            entry->index = i;
            entry->price = configuration.value(QStringLiteral("price")).toString();
            result.entries.push_back(entry);
        }
        // Any other value, "atEnd" or a missing one included, leaves the policy that a new
        // WidgetTimeline starts with. The "after" time of 300 s lies well past the last entry at
        // 120 s.
        const QString policy = configuration.value(QStringLiteral("policy")).toString();
        if (policy == QStringLiteral("after"))
            result.policy = ReloadPolicy::after(now + 300s);
        else if (policy == QStringLiteral("never"))
            result.policy = ReloadPolicy::never();
        // Answers on the calling thread before returning, so a waiting caller has its value
        // without running an event loop.
        done(std::move(result));
    }

    FaceResult paint(QPainter& painter, const WidgetEntry& entry, const WidgetEnvironment& environment) const override
    {
        // The cast is unchecked, so the entry must be one that this kind made.
        const auto& step = static_cast<const StepEntry&>(entry);
        const QRectF bounds(QPointF(0, 0), QSizeF(familySize(environment.family)));
        const bool dark = environment.colorScheme == ColorScheme::dark;
        painter.fillRect(bounds, dark ? QColor(16, 30, 68) : QColor(232, 235, 227));
        painter.setPen(dark ? Qt::white : Qt::black);
        QFont font(QStringLiteral("Vazirmatn"));
        font.setPixelSize(28);
        painter.setFont(font);
        // For example "0 EUR" for the first entry with that price configured.
        const QString label = QStringLiteral("%1 %2").arg(step.index).arg(step.price);
        // The text is centred above a strip of 40 points kept for the buttons. These start 36
        // points above the bottom and are 28 high, which leaves 4 points over them and 8 below.
        painter.drawText(bounds.adjusted(0, 0, 0, -40), Qt::AlignCenter, label);
        const QRectF succeed(bounds.left() + 8, bounds.bottom() - 36, 60, 28);
        const QRectF fail(bounds.right() - 68, bounds.bottom() - 36, 60, 28);
        painter.drawRect(succeed);
        painter.drawRect(fail);
        FaceResult result;
        // The face's region covers both buttons and comes first in the list, so a point on a
        // button lies in two regions and the button's is the later one.
        result.regions.push_back({bounds, QUrl(QStringLiteral("lomarin://date/2026-03-21")), std::nullopt,
                                  QStringLiteral("Entry %1").arg(step.index), QStringLiteral("test.face")});
        // Carries the index of the entry that was painted, so the intent tells which face was
        // clicked; perform() goes by the name alone.
        result.regions.push_back({succeed, {}, WidgetIntent{QStringLiteral("test.succeed"), {{QStringLiteral("entry"), step.index}}},
                                  QStringLiteral("Advance"), QStringLiteral("test.succeed")});
        result.regions.push_back({fail, {}, WidgetIntent{QStringLiteral("test.fail"), {}}, QStringLiteral("Fail"),
                                  QStringLiteral("test.fail")});
        return result;
    }

private:
    WidgetHostServices*& host_;
};

struct LiveEntry final : WidgetEntry {
    WidgetDate when;
    WidgetDate date() const override { return when; }
};

// Has no parameters of its own and paints the same picture for every entry; what matters is the
// refresh it asks for and its two entry dates.
class LiveKind final : public WidgetKind {
public:
    explicit LiveKind(WidgetHostServices*& host) : host_(host) {}
    WidgetKindDescription description() const override
    {
        return {QStringLiteral("test.live"), QStringLiteral("Live"), QStringLiteral("Repainted every second."),
                {WidgetFamily::systemLarge}};
    }
    WidgetEntryPtr placeholder(const TimelineContext&) const override { return make(); }
    void snapshot(const TimelineContext&, const WidgetConfiguration&, EntryCallback done) const override
    {
        done(make());
    }
    void timeline(const TimelineContext&, const WidgetConfiguration&, TimelineCallback done) const override
    {
        // Each make() reads the clock itself, so the dates are exactly two seconds apart only
        // while the host's clock stands still, as a pinned one does. The policy asks for no reload
        // after the second entry.
        done({{make(), make(2s)}, ReloadPolicy::never()});
    }
    FaceResult paint(QPainter& painter, const WidgetEntry&, const WidgetEnvironment& environment) const override
    {
        painter.fillRect(QRectF(QPointF(0, 0), QSizeF(familySize(environment.family))), Qt::darkCyan);
        FaceResult result;
        // Asks for repaints between entries; without it, only the change of entry would be a
        // reason to draw again.
        result.refresh = LiveRefresh::everySecond;
        return result;
    }

private:
    WidgetEntryPtr make(std::chrono::seconds later = {}) const
    {
        auto entry = std::make_shared<LiveEntry>();
        entry->when = host_->now() + later;
        return entry;
    }
    WidgetHostServices*& host_;
};

} // namespace

// Owns both kinds and hands out plain pointers to them, so these are valid only as long as the
// plug-in object lives.
class TirakWidgetsTestPlugin : public QObject, public WidgetBundleInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TirakWidgetBundleInterface_iid)
    Q_INTERFACES(tirak::widgets::WidgetBundleInterface)

public:
    // Only the address is kept, so the host's services must outlive every later call. Storing it
    // here also gives it to both kinds, which refer to this same member.
    void initialize(WidgetHostServices& host) override { host_ = &host; }
    // The legacy set is the steps kind alone.
    std::vector<const WidgetKind*> kinds() const override
    {
        // Asked anew on each call, so the list follows the host's current setting. Before
        // initialize() there is no host to ask, and both kinds are returned.
        if (host_ && host_->legacyWidgets()) return {&steps_};
        return {&steps_, &live_};
    }
    // Answers exactly once on each path and before returning. A failure carries false and a text;
    // an unknown name is answered as a failure too, so the caller is not left waiting.
    void perform(const WidgetIntent& intent, IntentCallback done) override
    {
        if (intent.name == QStringLiteral("test.succeed")) return done({});
        if (intent.name == QStringLiteral("test.fail")) return done({false, QStringLiteral("the store is locked")});
        done({false, QStringLiteral("unknown intent ") + intent.name});
    }

private:
    // Declared before the kinds, which bind to it: it is already null when they are built and is
    // still there when they are destroyed.
    WidgetHostServices* host_ = nullptr;
    StepsKind steps_{host_};
    LiveKind live_{host_};
};

#include "TirakWidgetsTestPlugin.moc"
