/*
 * Defines the engine's notice table and reports a refused seek through it.
 */
#include "engine/engine_events_win.h"

#include "base/wide_win.h"
#include "engine/engine_state.h"
#include "i18n/i18n_win.h"

EngineEvents engineEvents;

void EngineSeekRefused() {
    engine.seekTargetSec = -1;
    if (engineEvents.showOsd)
        engineEvents.showOsd(U16(I18nText(L"이 파일은 탐색을 지원하지 않습니다")));
}
