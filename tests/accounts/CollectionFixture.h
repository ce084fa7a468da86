#pragma once
// Five tenants and a vacant bed for the statement import tests, with the sample statements.

#include "AccountsFixture.h"

#include "accounts/StatementMatch.h"
#include "support/TestInstallation.h"

#include <gtest/gtest.h>

namespace acctest {

inline const QString kSamples = QStringLiteral(KV_STATEMENTS_DIR);

// Five tenants who joined on 1 December: each owes the December rent (31 days at the
// yearly rate: 9300 of a 9125 rent, 7440 of Sita's 7300); all but Rohit (form 7)
// have paid the deposit. Sita's rent is her own figure; 106 F is vacant.
struct Collection : ::testing::Test {
    kvtest::TestInstallation inst;
    kv::Db& db() { return inst.db(); }

    void SetUp() override
    {
        writeBusiness(db(), Business{});
        inst.reloadSettings();
        struct T {
            const char* room;
            const char* letter;
            const char* name;
            const char* mobile;
            const char* form;
            const char* rent;
            bool depositPaid;
        } tenants[] = {
            {"101", " A", "Ravi Kumar", "9876500001", "3", "9125", true},
            {"102", " B", "Meera Iyer", "9876500002", "4", "9125", true},
            {"103", " C", "Anil Sharma", "9876500003", "5", "9125", true},
            {"104", " D", "Rohit Verma", "9876500004", "7", "9125", false},
            {"105", " E", "Sita Rao", "9876500005", "8", "7300", true},
        };
        int ar = 0;
        for (const T& t : tenants) {
            addBed(db(), t.room, t.letter, t.name, t.mobile);
            Stay s;
            s.bed = QString::fromLatin1(t.room) + QString::fromLatin1(t.letter);
            s.name = t.name;
            s.mobile = t.mobile;
            s.email = QString::fromLatin1(t.form) + "@example.com";
            s.joining = QDate(2026, 12, 1);
            s.written = QDate(2026, 12, 1);
            s.rent = t.rent;
            s.formNo = t.form;
            admit(db(), s);
            if (t.depositPaid)
                addReceipt(db(), s.bed, "5000", ++ar, "Advance", "Yes", QDate(2026, 12, 1));
        }
        addBed(db(), "106", " F");
    }

    std::vector<kv::accounts::Proposal> proposals(const QString& file)
    {
        const kv::accounts::Statement st = kv::accounts::readStatement(kSamples + "/" + file);
        EXPECT_TRUE(st.ok) << st.error.toStdString();
        return kv::accounts::StatementMatcher(db(), inst.clock.today()).matchAll(st.credits);
    }

    kv::accounts::StatementLine line(const QString& narration, kv::money::Paise amount,
                                     const QDate& date = QDate(2026, 12, 10))
    {
        const kv::accounts::Statement st =
            kv::accounts::parseStatement({{"Date", "Narration", "Deposit"},
                                          {date.toString("dd/MM/yyyy"), narration, kv::money::text(amount)}});
        EXPECT_EQ(st.credits.size(), 1u);
        return st.credits.at(0);
    }
};

} // namespace acctest
