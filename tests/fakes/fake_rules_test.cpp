// The result rules of the DLL fakes: a rule for a call the fake does not
// answer by rule is refused and stops the test, so that a misspelt name
// cannot let a test pass on the fake's ordinary answers.
#include <gtest/gtest.h>

#include <windows.h>
#include <dsound.h>

#include "fake_dsound_access.h"
#include "fake_exports.h"
#include "fake_simconnect_access.h"
#include "headless_host.h"
#include "test_paths.h"

using namespace headless;
using namespace fakes;

namespace {

typedef HRESULT(WINAPI* DirectSoundCreateProc)(LPCGUID, LPDIRECTSOUND*, LPUNKNOWN);
typedef HRESULT(WINAPI* SimConnectOpenProc)(HANDLE*, LPCSTR, HWND, DWORD, HANDLE, DWORD);

// Both fakes come in with the module that imports them.
class FakeRules : public ::testing::Test {
protected:
    void SetUp() override {
        ResetHost();
        ASSERT_TRUE(LoadModule(BuiltFile("Varnek_Q7T2.dll"), SystemsModuleEntries, &module)) << module.error;
        ASSERT_TRUE(DSoundFakeLoaded());
        ASSERT_TRUE(SimConnectFakeLoaded());
    }
    void TearDown() override { UnloadModule(&module); }

    // What the fakes' own entry points answer now.
    static HRESULT CreateDevice() {
        auto create = reinterpret_cast<DirectSoundCreateProc>(
            reinterpret_cast<void*>(FakeExport("dsound.dll", "DirectSoundCreate")));
        LPDIRECTSOUND device = nullptr;
        HRESULT result = create(nullptr, &device, nullptr);
        if (result == DS_OK) device->Release();
        return result;
    }
    static HRESULT OpenConnection() {
        auto open = reinterpret_cast<SimConnectOpenProc>(
            reinterpret_cast<void*>(FakeExport("SimConnect.dll", "SimConnect_Open")));
        HANDLE handle = nullptr;
        return open(&handle, "rules", nullptr, 0, nullptr, 0);
    }

    Module module;
};

struct RefusedRule {
    const char* name;
    int times;
    const char* why;
};

TEST_F(FakeRules, DSoundRefusesRulesItCannotApplyAndKeepsItsOwnAnswers) {
    auto set = reinterpret_cast<FakeDSoundSetResultProc>(
        reinterpret_cast<void*>(FakeExport("dsound.dll", "FakeDSound_SetResult")));
    const RefusedRule refused[] = {
        {"DirectSoundCreat", 0, "misspelt"},
        {"directsoundcreate", 0, "names are matched exactly"},
        {"Release", 0, "reference counts are never forced"},
        {"AddRef", 0, "reference counts are never forced"},
        {"GetCurrentPosition", 0, "not answered by rule"},
        {"", 0, "empty"},
        {"DirectSoundCreate", -1, "a negative count"},
    };
    for (const RefusedRule& rule : refused) {
        SCOPED_TRACE(std::string(rule.name) + ": " + rule.why);
        EXPECT_FALSE(set(rule.name, rule.times, DSERR_NODRIVER));
        EXPECT_EQ(DS_OK, CreateDevice()) << "a refused rule changed nothing";
    }
    EXPECT_TRUE(set("DirectSoundCreate", 1, DSERR_NODRIVER));
    EXPECT_EQ(DSERR_NODRIVER, CreateDevice());
    EXPECT_EQ(DS_OK, CreateDevice()) << "a rule for one call is used up";
}

TEST_F(FakeRules, SimConnectRefusesRulesForFunctionsItDoesNotHave) {
    auto set = reinterpret_cast<FakeSimConnectSetResultProc>(
        reinterpret_cast<void*>(FakeExport("SimConnect.dll", "FakeSimConnect_SetResult")));
    const RefusedRule refused[] = {
        {"SimConnect_Opn", 0, "misspelt"},
        {"Open", 0, "without the prefix"},
        {"SimConnect_RequestDataOnSimObject", 0, "a function the fake does not have"},
        {"SimConnect_Open", -1, "a negative count"},
    };
    for (const RefusedRule& rule : refused) {
        SCOPED_TRACE(std::string(rule.name) + ": " + rule.why);
        EXPECT_FALSE(set(rule.name, FakeAnyDefinition, rule.times, E_FAIL));
        EXPECT_EQ(S_OK, OpenConnection()) << "a refused rule changed nothing";
    }
    EXPECT_TRUE(set("SimConnect_Open", FakeAnyDefinition, 1, E_FAIL));
    EXPECT_EQ(E_FAIL, OpenConnection());
    EXPECT_EQ(S_OK, OpenConnection());
}

// Through the accessors that tests use, a refused rule ends the program
// with the name it could not use.
TEST_F(FakeRules, AccessorsStopTheProgramOnARefusedRule) {
    EXPECT_DEATH(SetDSoundResult("Relase", E_FAIL), "DSOUND.dll fake answers no method \"Relase\"");
    EXPECT_DEATH(SetDSoundObjectResult("Playy", 1, E_FAIL), "\"Playy\"");
    EXPECT_DEATH(SetSimConnectResult("SimConnect_Opn", E_FAIL), "SimConnect.dll fake has no function \"SimConnect_Opn\"");
}

}  // namespace
