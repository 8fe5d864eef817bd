// A library for the registrar's probe that reports how libraries are found in the process that
// loads it: its class object is handed out only when a library named "jk-planted.dll" cannot be
// loaded by name, as it cannot when the process searches System32 alone.
#include <windows.h>
#include <objbase.h>

namespace {

// One object for the process: it is its own class factory and the object it creates.
class Target final : public IClassFactory {
  public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (out == nullptr)
            return E_POINTER;
        *out =
            riid == IID_IUnknown || riid == IID_IClassFactory ? static_cast<IClassFactory*>(this) : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        return outer ? CLASS_E_NOAGGREGATION : QueryInterface(riid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

Target target;

bool PlantedLibraryLoads() {
    HMODULE planted = LoadLibraryW(L"jk-planted.dll");
    if (planted)
        FreeLibrary(planted);
    return planted != nullptr;
}

} // namespace

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID, REFIID riid, void** out) {
    if (PlantedLibraryLoads())
        return CLASS_E_CLASSNOTAVAILABLE;
    return target.QueryInterface(riid, out);
}
