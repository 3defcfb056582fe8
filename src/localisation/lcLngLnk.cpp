/*
 * Shares the container's dialog caption and locale rows instead of keeping its own lists of those
 * kinds, and drops the link when the container goes away.
 */
#include "lcLngLnk.h"

TStringVec* TlcLangLinked::GetListOfType(int type)
{
    // Null for these two kinds makes writing, comparing and gathering skip them.
    if (type == stDlgsCaptions || type == stLocales) return nullptr;
    return TlcCustomLang::GetListOfType(type);
}

void TlcLangLinked::Loaded()
{
    TlcCustomLang::Loaded();
    if (!m_container) return;
    const char theirs = m_container->LangDelim();
    DlgsCaptions = m_container->DlgsCaptions;
    Locales = m_container->Locales;
    // Rows are copied with the container's delimiter replaced by this component's own.
    for (auto& row : DlgsCaptions) row = ReplaceByte(row, theirs, LangDelim());
    for (auto& row : Locales) row = ReplaceByte(row, theirs, LangDelim());
}

void TlcLangLinked::SetCommonContainer(TlcCustomLang* container)
{
    if (container == this || container == m_container) return;
    m_container = container;
    // While streaming, the copy waits for Loaded.
    if (!Streaming) Loaded();
}

void TlcLangLinked::ContainerRemoved(TlcCustomLang* container)
{
    if (container == m_container) m_container = nullptr;
}

void TlcLangLinked::Notification(void* component)
{
    TlcCustomLang::Notification(component);
    if (component && component == m_container) m_container = nullptr;
}
