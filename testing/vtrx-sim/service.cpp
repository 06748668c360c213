/*
 * Simulates the service's automation object by implementing IDispatch by hand, answering from a
 * script loaded when each object is created. GetIDsOfNames hands out ids only for members the
 * script offers. Invoke routes request methods to CmdRequest and VCRequest, which decode and log
 * their arguments, ask AnswerFor for a scripted status and data, and write the reply back into the
 * caller's by-reference arguments. Objects and server locks share the module counter `live`, and
 * the tick stamps `lastRelease` and `lastCall` are exported so the host can decide when to end.
 * The factory is one static object whose reference counting never frees it.
 */
#include "testing/vtrx-sim/service.h"

#include "core/vetter/identity/vtrx_query.h"
#include "core/vetter/identity/vtrx_record.h"
#include "testing/vtrx-sim/script.h"

#include <array>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace vtrxsim {

namespace {

// Counts live Service objects plus outstanding LockServer locks. The constructor and
// LockServer(TRUE) raise it; the final Release and LockServer(FALSE) lower it.
LONG live = 0;
volatile DWORD lastRelease = 0;
volatile DWORD lastCall = 0;

// Called at construction and on every AddRef, Release, name lookup and Invoke, so LastCall reports
// the most recent activity on any object.
void Touch() {
    lastCall = GetTickCount();
}

// Dispatch identifiers are the member slots plus one.
DISPID IdOf(int slot) {
    // Slot 0 becomes DISPID 1, so neither 0 nor DISPID_UNKNOWN ever names a member. Invoke's range
    // check from 1 to kMemberCount depends on this offset.
    return DISPID(slot + 1);
}

std::string Narrow(const wchar_t* w) {
    if (!w) return std::string();
    // The first call passes no buffer and gets the size including the terminator. For "ab" n is 3
    // and the string holds 2 chars; the second call's final byte is the terminator, landing on the
    // string's own null.
    int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
    std::string s(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, w, -1, &s[0], n, nullptr, nullptr);
    return s;
}

std::vector<uint8_t> ArrayBytes(SAFEARRAY* a) {
    std::vector<uint8_t> out;
    // Returns an empty vector for a null array, a multi-dimensional array, a zero-length range or
    // a failed lock.
    if (!a || SafeArrayGetDim(a) != 1) return out;
    // Because hi starts at -1, a failed bound query leaves hi below lo and the read stops there.
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(a, 1, &lo);
    SafeArrayGetUBound(a, 1, &hi);
    if (hi < lo) return out;
    void* p = nullptr;
    if (FAILED(SafeArrayAccessData(a, &p))) return out;
    // The length is hi - lo + 1, so bounds 0..3 copy 4 bytes.
    out.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + (hi - lo + 1));
    SafeArrayUnaccessData(a);
    return out;
}

// A separately allocated array (not a vector): the marshaller may resize it.
SAFEARRAY* NewArray(const std::vector<uint8_t>& bytes) {
    // The lower bound is 0. An empty vector yields a zero-element array and skips the copy.
    SAFEARRAYBOUND bound = {ULONG(bytes.size()), 0};
    SAFEARRAY* a = SafeArrayCreate(VT_UI1, 1, &bound);
    if (!a) return nullptr;
    void* p = nullptr;
    if (!bytes.empty() && SUCCEEDED(SafeArrayAccessData(a, &p))) {
        memcpy(p, bytes.data(), bytes.size());
        SafeArrayUnaccessData(a);
    }
    return a;
}

bool IsByteStringRef(const VARIANT& v) {
    // CmdRequest needs a non-null outer pointer here because it dereferences and replaces the
    // header array unconditionally.
    return v.vt == (VT_BYREF | VT_ARRAY | VT_UI1) && v.pparray;
}

// The status stays kStatusPreset with no data when AnswerFor meets a negative server state.
struct Answer {
    uint32_t status = vtrx::kStatusPreset;
    std::vector<uint8_t> data;
};

class Service final : public IDispatch {
  public:
    // Each object loads its own script, so counters and the state sequence start fresh per object.
    Service() : script_(LoadScript()) {
        Touch();
        InterlockedIncrement(&live);
        LogLine("create");
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        Touch();
        return InterlockedIncrement(&refs_);
    }
    // After delete, only module globals are touched: lastRelease is stamped and the live count
    // dropped.
    ULONG STDMETHODCALLTYPE Release() override {
        Touch();
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) {
            LogLine("release");
            delete this;
            lastRelease = GetTickCount();
            InterlockedDecrement(&live);
        }
        return ULONG(n);
    }

    // Reports no type information, so clients must resolve members through GetIDsOfNames.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
        if (n) *n = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** t) override {
        if (t) *t = nullptr;
        return E_NOTIMPL;
    }

    // Each name is resolved independently. One unknown name makes the whole call return
    // DISP_E_UNKNOWNNAME, while the other names still receive their ids.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        Touch();
        if (!names || !ids) return E_POINTER;
        HRESULT hr = S_OK;
        for (UINT i = 0; i < count; ++i) {
            std::string name = Narrow(names[i]);
            ids[i] = DISPID_UNKNOWN;
            for (int slot = 0; slot < vtrx::kMemberCount; ++slot) {
                const char* m = vtrx::kMemberNames[slot];
                // Matching is case-insensitive and skips empty table names. It also requires the
                // script's offered set to contain the table's own spelling, so a member that
                // exists but is not offered stays unknown.
                if (*m && lstrcmpiA(m, name.c_str()) == 0 && script_.offered.count(m)) {
                    ids[i] = IdOf(slot);
                }
            }
            if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
            LogLine("names " + name + " " + std::to_string(long(ids[i])));
        }
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* p,
                                     VARIANT* result, EXCEPINFO*, UINT* argErr) override {
        Touch();
        if (!p) return E_POINTER;
        char lc[16];
        // Formats the locale as four uppercase hex digits, for example 1033 becomes "0409".
        std::snprintf(lc, sizeof lc, "%04lX", static_cast<unsigned long>(lcid));
        // The three request methods are matched by id alone, whatever the flags. The properties
        // also require the matching DISPATCH flag.
        if (id == IdOf(vtrx::kCmdRequest)) return CmdRequest(p, lc);
        if (id == IdOf(vtrx::kVCRequestEx)) return VCRequest(p, lc, true);
        if (id == IdOf(vtrx::kVCRequest)) return VCRequest(p, lc, false);
        if (id == IdOf(vtrx::kServerCabinetNumber) && (flags & DISPATCH_PROPERTYGET)) {
            return CabinetNumber(result, lc);
        }
        if (id == IdOf(vtrx::kClientName) && (flags & DISPATCH_PROPERTYPUT)) {
            // Accepts exactly one BSTR and only logs it; nothing is stored.
            if (p->cArgs != 1 || p->rgvarg[0].vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
            LogLine(std::string("put ClientName=") + Narrow(p->rgvarg[0].bstrVal) + " lcid=" + lc);
            return S_OK;
        }
        // Any other in-range id, such as a property call with the wrong flag, succeeds with no
        // effect beyond the log line.
        if (id >= 1 && id <= vtrx::kMemberCount) {
            LogLine(std::string("call ") + vtrx::kMemberNames[id - 1] + " lcid=" + lc);
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }

  private:
    // requests_ counts every answered request, so the first status15 requests get kStatusRepeat
    // whatever the command. With status15 = 2, requests one and two repeat and the third uses the
    // script.
    Answer AnswerFor(uint32_t command, uint32_t object) {
        Answer a;
        if (requests_++ < script_.status15) {
            a.status = vtrx::kStatusRepeat;
            return a;
        }
        if (command == vtrx::kCmdServerState) {
            // States are consumed in order and the last one repeats once they run out: {3, 1}
            // answers 3, 1, 1, 1 and so on.
            size_t i =
                stateIndex_ < script_.states.size() ? stateIndex_ : script_.states.size() - 1;
            ++stateIndex_;
            int state = script_.states[i];
            if (state >= 0) {
                a.status = 0;
                a.data.push_back(uint8_t(state));
            }
        } else if (command == vtrx::kCmdGetValue) {
            auto it = script_.values.find(object);
            if (it != script_.values.end()) {
                a.status = 0;
                a.data.assign(it->second.begin(), it->second.end());
            } else {
                a.status = 5;
            }
        } else if (command == vtrx::kCmdCabinetNumber) {
            // The cabinet-number command returns the script's fallback status and bytes unchanged.
            a.status = script_.fallbackStatus;
            a.data = script_.fallbackData;
        } else {
            a.status = 7;
        }
        return a;
    }

    HRESULT CmdRequest(DISPPARAMS* p, const char* lc) {
        // rgvarg holds the arguments in reverse: index 2 is the header, 1 the data, 0 the number.
        // The data argument may carry a null pparray, in which case no bytes are read or returned.
        if (p->cArgs != 3) return DISP_E_BADPARAMCOUNT;
        VARIANT& header = p->rgvarg[2];
        VARIANT& data = p->rgvarg[1];
        VARIANT& number = p->rgvarg[0];
        if (!IsByteStringRef(header) || data.vt != (VT_BYREF | VT_ARRAY | VT_UI1) ||
            number.vt != VT_I2) {
            LogLine("call CmdRequest type mismatch");
            return DISP_E_TYPEMISMATCH;
        }
        std::vector<uint8_t> h = ArrayBytes(*header.pparray);
        std::vector<uint8_t> d = data.pparray ? ArrayBytes(*data.pparray) : std::vector<uint8_t>();
        LogLine("call CmdRequest header=" + Hex(h.data(), h.size()) + " data=" +
                Hex(d.data(), d.size()) + " int=" + std::to_string(number.iVal) + " lcid=" + lc);
        vtrx::Header fields;
        // An undecodable header returns before AnswerFor runs, so it does not count toward
        // status15.
        if (!vtrx::DecodeHeader(h.data(), h.size(), &fields)) return E_INVALIDARG;
        Answer a = AnswerFor(fields.command, fields.object);
        // The reply reuses the decoded header with the scripted status, the answer's length and
        // both flag fields cleared.
        fields.status = a.status;
        fields.dataLength = uint32_t(a.data.size());
        fields.flagsA = 0;
        fields.flagsB = 0;
        std::array<uint8_t, vtrx::kHeaderSize> out = vtrx::EncodeHeader(fields);
        // The caller's arrays are destroyed and replaced with new ones, so the reply length can
        // differ from the request.
        SafeArrayDestroy(*header.pparray);
        *header.pparray = NewArray(std::vector<uint8_t>(out.begin(), out.end()));
        if (data.pparray) {
            if (*data.pparray) SafeArrayDestroy(*data.pparray);
            *data.pparray = NewArray(a.data);
        }
        return S_OK;
    }

    HRESULT VCRequest(DISPPARAMS* p, const char* lc, bool ex) {
        // VCRequestEx adds a trailing by-reference flags byte at arg[0]; counting from n gives
        // both variants the same layout. With n = 7, command is arg[6] and number arg[0]; with n =
        // 8, number moves to arg[1].
        UINT n = ex ? 8 : 7;
        const char* name = ex ? "VCRequestEx" : "VCRequest";
        if (p->cArgs != n) return DISP_E_BADPARAMCOUNT;
        // rgvarg holds the arguments last first.
        VARIANT* arg = p->rgvarg;
        VARIANT& command = arg[n - 1];
        VARIANT& object = arg[n - 2];
        VARIANT& index = arg[n - 3];
        VARIANT& cabinet = arg[n - 4];
        VARIANT& data = arg[n - 5];
        VARIANT& status = arg[n - 6];
        VARIANT& number = arg[n - 7];
        bool typesOk = command.vt == VT_I2 && object.vt == VT_I2 && index.vt == VT_I2 &&
                       cabinet.vt == VT_I2 && data.vt == (VT_BYREF | VT_ARRAY | VT_UI1) &&
                       status.vt == (VT_BYREF | VT_UI1) && status.pbVal && number.vt == VT_I2;
        if (ex) typesOk = typesOk && arg[0].vt == (VT_BYREF | VT_UI1) && arg[0].pbVal;
        if (!typesOk) {
            LogLine(std::string("call ") + name + " type mismatch");
            return DISP_E_TYPEMISMATCH;
        }
        std::vector<uint8_t> d = data.pparray ? ArrayBytes(*data.pparray) : std::vector<uint8_t>();
        char line[512];
        // Shorts are printed as unsigned 16-bit values, so an iVal of -1 logs as FFFF.
        std::snprintf(line, sizeof line,
                      "call %s command=%04X object=%04X index=%u cabinet=%u data=%s status=%u "
                      "int=%d",
                      name, unsigned(uint16_t(command.iVal)), unsigned(uint16_t(object.iVal)),
                      unsigned(uint16_t(index.iVal)), unsigned(uint16_t(cabinet.iVal)),
                      Hex(d.data(), d.size()).c_str(), unsigned(*status.pbVal), int(number.iVal));
        std::string text = line;
        if (ex) text += " flags=" + std::to_string(unsigned(*arg[0].pbVal));
        LogLine(text + " lcid=" + lc);
        // Command and object are reread as unsigned 16-bit, so negative shorts select high codes.
        // The status is then cut to one byte and the Ex flags are cleared.
        Answer a = AnswerFor(uint16_t(command.iVal), uint16_t(object.iVal));
        *status.pbVal = uint8_t(a.status);
        if (ex) *arg[0].pbVal = 0;
        if (data.pparray) {
            if (*data.pparray) SafeArrayDestroy(*data.pparray);
            *data.pparray = NewArray(a.data);
        }
        return S_OK;
    }

    // Logs before the null check, so even a failing read appears in the log. The script picks the
    // variant type; I2 truncates the value to SHORT, and any other type gives E_FAIL with the
    // result left VT_EMPTY.
    HRESULT CabinetNumber(VARIANT* result, const char* lc) {
        LogLine(std::string("get ServerCabinetNumber lcid=") + lc);
        if (!result) return E_POINTER;
        VariantInit(result);
        switch (script_.cabinetType) {
        case Script::CabinetType::I2:
            result->vt = VT_I2;
            result->iVal = SHORT(script_.cabinet);
            return S_OK;
        case Script::CabinetType::I4:
            result->vt = VT_I4;
            result->lVal = script_.cabinet;
            return S_OK;
        default:
            return E_FAIL;
        }
    }

    // Starts at 1 for the creator. Factory::CreateInstance drops that reference after its
    // QueryInterface.
    LONG refs_ = 1;
    Script script_;
    size_t stateIndex_ = 0;
    int requests_ = 0;
};

// Creates Service objects for COM.
class Factory : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory lives as long as the process.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // With fixed counts the factory is never freed, matching the static instance below.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Aggregation is refused. A successful QueryInterface adds a second reference and Release
    // leaves the caller as sole owner; on failure Release deletes the new object.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        Service* s = new (std::nothrow) Service();
        if (!s) return E_OUTOFMEMORY;
        HRESULT hr = s->QueryInterface(riid, out);
        s->Release();
        return hr;
    }
    // Shares the live counter with objects, so a lock keeps the server alive as an object would.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) {
            InterlockedIncrement(&live);
        } else {
            InterlockedDecrement(&live);
            lastRelease = GetTickCount();
        }
        return S_OK;
    }
};

Factory factory;

} // namespace

LONG LiveCount() {
    // Compare-exchange of 0 with 0 is an atomic read that leaves the counter unchanged.
    return InterlockedCompareExchange(&live, 0, 0);
}

DWORD LastRelease() {
    return lastRelease;
}

DWORD LastCall() {
    return lastCall;
}

IClassFactory* NewFactory() {
    return &factory;
}

} // namespace vtrxsim
