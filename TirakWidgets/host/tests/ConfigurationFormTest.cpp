/*
 * Checks how a widget kind's parameters become a starting configuration, which JSON configurations
 * are accepted, and how a form edits them. The fixture fetches the kind from the test plug-in and
 * parses JSON literals into objects. Most tests call the form's static functions on such objects;
 * the last one builds a form from the initial configuration and then works on its fields by index,
 * so the field order policy, price, prices matters there.
 */
#include "TirakWidgets/host/ConfigurationForm.h"
#include "TirakWidgets/host/tests/HostTesting.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>

#include <algorithm>

namespace tirak::widgets {
namespace {

// The test plug-in's "test.steps" kind: a fixed enumeration "policy" (default
// atEnd), an enumeration "price" with dynamic options (default EUR) and an
// entity list "prices" of one to three (default USD).
class Form : public ::testing::Test {
protected:
    const WidgetKind& steps() { return testing::testPlugin().kind(QStringLiteral("test.steps")); }
    static QJsonObject json(const char* text) { return QJsonDocument::fromJson(text).object(); }
};

TEST_F(Form, ANewWidgetStartsFromFixedAndDynamicDefaults)
{
    EXPECT_EQ(ConfigurationForm::initialConfiguration(steps()),
              json(R"({"policy": "atEnd", "price": "EUR", "prices": ["USD"]})"));
}

TEST_F(Form, ValidationTable)
{
    struct Case {
        const char* configuration;
        bool valid;
    };
    // An absent parameter is no error, so the empty object passes. HYPE passes too although the
    // form does not offer it, so a stored value stays valid. The list's limits of one and three
    // are probed from outside with zero and four entries.
    const Case cases[] = {
        {R"({})", true},
        {R"({"policy": "never", "price": "HYPE", "prices": ["BTC", "EUR", "USD"]})", true},
        {R"({"policy": "sometimes"})", false},
        {R"({"policy": 3})", false},
        {R"({"colour": "red"})", false},
        {R"({"prices": []})", false},
        {R"({"prices": ["A", "B", "C", "D"]})", false},
        {R"({"prices": "USD"})", false},
        {R"({"prices": [1]})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configuration);
        // The result is an optional message: no value means the configuration is valid, so
        // validity is compared with the negated has_value().
        const auto problem = ConfigurationForm::validate(steps(), json(c.configuration));
        EXPECT_EQ(!problem.has_value(), c.valid) << (problem ? problem->toStdString() : "");
    }
}

TEST_F(Form, ValidationErrorsAreInTheHostsLanguage)
{
    const char* invalid[] = {R"({"policy": "sometimes"})", R"({"policy": 3})", R"({"colour": "red"})",
                             R"({"prices": []})", R"({"prices": ["A", "B", "C", "D"]})", R"({"prices": [1]})"};
    // A default-constructed QLocale takes the current default, so this keeps the process-wide
    // setting that the loop changes and the last line puts back for later tests.
    const QLocale before;
    for (const bool persian : {false, true}) {
        QLocale::setDefault(persian ? QLocale(QLocale::Persian, QLocale::Iran) : QLocale(QLocale::English, QLocale::UnitedStates));
        for (const char* configuration : invalid) {
            SCOPED_TRACE(configuration);
            const auto problem = ConfigurationForm::validate(steps(), json(configuration));
            ASSERT_TRUE(problem);
            // Persian letters lie in U+0600..U+06FF; the English sentence words are gone.
            const bool hasPersian = std::any_of(problem->begin(), problem->end(),
                                                [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
            EXPECT_EQ(hasPersian, persian) << problem->toStdString();
            if (persian) {
                for (const char* word : {"needs", "takes", "is not", "has no"})
                    EXPECT_FALSE(problem->contains(QLatin1String(word))) << problem->toStdString();
            }
        }
    }
    QLocale::setDefault(before);
}

TEST_F(Form, FieldsOfferTheKindsChoicesAndSearch)
{
    ConfigurationForm form(steps(), ConfigurationForm::initialConfiguration(steps()));
    ASSERT_EQ(form.fields().size(), 3u);
    EXPECT_EQ(form.choices(0).size(), 3u);                       // the schema's options
    EXPECT_EQ(form.choices(1).size(), 3u);                       // offered: HYPE is stored-only
    EXPECT_EQ(form.titleOf(1, QStringLiteral("HYPE")), QStringLiteral("Hyperliquid"));
    EXPECT_EQ(form.choices(2).size(), 4u);                       // suggested entities
    // The text "dirh" does not occur in the value AED, so the search has to match on more than the
    // stored value.
    const auto found = form.choices(2, QStringLiteral("dirh"));  // searched
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.front().value, QStringLiteral("AED"));

    // An empty list breaks the minimum of one and the form reports it; setting two entries below
    // clears the error, so the validity follows the current values.
    form.setValue(2, QJsonArray{});
    EXPECT_TRUE(form.validationError());
    form.setValue(2, QJsonArray{QStringLiteral("AED"), QStringLiteral("BTC")});
    // A default QJsonValue is null and unsets the field: the key "price" is then absent from the
    // configuration, not present with a null.
    form.setValue(1, QJsonValue());
    EXPECT_FALSE(form.validationError());
    EXPECT_EQ(form.configuration(), json(R"({"policy": "atEnd", "prices": ["AED", "BTC"]})"));
}

} // namespace
} // namespace tirak::widgets
