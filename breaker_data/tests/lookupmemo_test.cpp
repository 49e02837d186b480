// The memo in front of the device database: answers kept only while one firmware version is
// fixed, and never across versions or databases.

#include "datalayerfixture.h"

#include "breaker_data/lookupmemo.h"

#include <gtest/gtest.h>

using namespace selvanetest;

namespace {

// Value lists that depend on the fixed version; counts the lookups that reach it.
class VersionedDb : public FakeDevInfo {
public:
    QString version;
    int reached = 0;
    bool fail = false;
    QString GetValue(const QString&, const QString& name, const QString& index) override
    {
        ++reached;
        if (fail)
            throw vb::VbError::standard(vb::ErrObjectVariableNotSet);
        return version + QLatin1Char('/') + name + QLatin1Char('/') + index;
    }
    QString GetDevParam(const QString&, const QString& name) override
    {
        ++reached;
        return version + QLatin1Char('/') + name;
    }
    QString GetMinVersion(const QString& key) override
    {
        ++reached;
        return QStringLiteral("min of ") + key;
    }
    int32_t SetTUVersion(const QString& v) override
    {
        version = v;
        return 0;
    }
    LookupMemo::FixedVersion fixedVersion()
    {
        return [this] { return version; };
    }
};

} // namespace

TEST(LookupMemo, AnswersFromMemoryOnlyWhileOneVersionIsFixed)
{
    VersionedDb db;
    LookupMemo memo;
    memo.setTarget(&db, db.fixedVersion());
    const QString dev = QStringLiteral("QK2 160A 3P");
    auto ir = [&](const char* index) { return memo.GetValue(dev, QStringLiteral("Ir"), QLatin1String(index)); };

    // No fixed version: every lookup reaches the database (its lookups move its version).
    ir("1");
    ir("1");
    EXPECT_EQ(db.reached, 2);

    memo.SetTUVersion(QStringLiteral("1.1.1"));
    EXPECT_EQ(db.version, "1.1.1");
    EXPECT_EQ(ir("1"), "1.1.1/Ir/1");
    EXPECT_EQ(ir("1"), "1.1.1/Ir/1");
    EXPECT_EQ(ir("2"), "1.1.1/Ir/2");
    EXPECT_EQ(memo.GetDevParam(dev, QStringLiteral("Pole")), "1.1.1/Pole");
    EXPECT_EQ(memo.GetDevParam(dev, QStringLiteral("Pole")), "1.1.1/Pole");
    EXPECT_EQ(db.reached, 5);
    memo.SetTUVersion(QStringLiteral("1.1.1"));  // the same version again keeps the memory
    ir("1");
    EXPECT_EQ(db.reached, 5);

    // Another version, the empty version, another database: asked afresh.
    memo.SetTUVersion(QStringLiteral("1.4.0"));
    EXPECT_EQ(ir("1"), "1.4.0/Ir/1");
    EXPECT_EQ(db.reached, 6);
    memo.SetTUVersion(QString());
    ir("1");
    ir("1");
    EXPECT_EQ(db.reached, 8);

    memo.SetTUVersion(QStringLiteral("1.4.0"));
    ir("3");
    VersionedDb other;
    other.version = QStringLiteral("1.4.0");
    memo.setTarget(&other, other.fixedVersion());
    ir("3");
    EXPECT_EQ(other.reached, 1) << "a new database starts with an empty memory";
}

TEST(LookupMemo, AFailedLookupIsNotRemembered)
{
    VersionedDb db;
    LookupMemo memo;
    memo.setTarget(&db, db.fixedVersion());
    memo.SetTUVersion(QStringLiteral("1.1.1"));
    db.fail = true;
    EXPECT_THROW(memo.GetValue(QStringLiteral("X"), QStringLiteral("Ir"), QStringLiteral("0")), vb::VbError);
    db.fail = false;
    EXPECT_EQ(memo.GetValue(QStringLiteral("X"), QStringLiteral("Ir"), QStringLiteral("0")), "1.1.1/Ir/0");
    EXPECT_EQ(db.reached, 2);
    memo.setTarget(nullptr);
    EXPECT_THROW(memo.GetDevParam(QStringLiteral("X"), QStringLiteral("Pole")), vb::VbError);
}

TEST(LookupMemo, FollowsTheVersionOthersFixOrReleaseOnTheSharedDatabase)
{
    VersionedDb db;
    LookupMemo memo;
    memo.setTarget(&db, db.fixedVersion());
    const QString dev = QStringLiteral("QK2 160A 3P");
    auto ir = [&] { return memo.GetValue(dev, QStringLiteral("Ir"), QStringLiteral("3")); };

    memo.SetTUVersion(QStringLiteral("1.1.1"));
    EXPECT_EQ(ir(), "1.1.1/Ir/3");
    // Another component fixes another version directly on the database.
    db.SetTUVersion(QStringLiteral("1.4.0"));
    EXPECT_EQ(ir(), "1.4.0/Ir/3");
    EXPECT_EQ(memo.GetDevParam(dev, QStringLiteral("Nennstrom")), "1.4.0/Nennstrom");
    // ... or releases it: every lookup reaches the database, which moves its version itself.
    db.SetTUVersion(QString());
    const int before = db.reached;
    ir();
    memo.GetDevParam(dev, QStringLiteral("Nennstrom"));
    EXPECT_EQ(db.reached, before + 2);
    // Back to the first version: answered as the database answers it now.
    db.SetTUVersion(QStringLiteral("1.1.1"));
    EXPECT_EQ(ir(), "1.1.1/Ir/3");

    // Keyed texts depend on the document alone: kept whatever the version.
    EXPECT_EQ(memo.GetMinVersion(QStringLiteral("typ_8")), "min of typ_8");
    db.SetTUVersion(QString());
    const int keyed = db.reached;
    EXPECT_EQ(memo.GetMinVersion(QStringLiteral("typ_8")), "min of typ_8");
    EXPECT_EQ(db.reached, keyed);

    // A database that cannot be asked for its version gets every lookup.
    memo.setTarget(&db);
    db.SetTUVersion(QStringLiteral("1.1.1"));
    const int plain = db.reached;
    ir();
    memo.GetMinVersion(QStringLiteral("typ_8"));
    EXPECT_EQ(db.reached, plain + 2);
}
