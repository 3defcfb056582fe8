#pragma once
// A language component that takes its dialog captions and locale rows from another component (its
// common container) instead of holding its own.
#include "lcComp.h"

class TlcLangLinked : public TlcCustomLang {
public:
    explicit TlcLangLinked(ILcOwner* owner) : TlcCustomLang(owner) {}
    std::string ClassName() const override { return "TlcLangLinked"; }
    // Every list but DlgsCaptions and Locales.
    TStringVec* GetListOfType(int type) override;
    void Loaded() override;

    TlcCustomLang* CommonContainer() const { return m_container; }
    void SetCommonContainer(TlcCustomLang* container);
    // The container is going away.
    void ContainerRemoved(TlcCustomLang* container);
    // A destroyed container is forgotten.
    void Notification(void* component) override;

private:
    TlcCustomLang* m_container = nullptr;
};
