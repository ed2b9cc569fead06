// The settings dialog's field for the film strip's frame count, kept on its own route beside
// the settings: its input, its check and its save.
import { fieldMessage } from './dialogs.js';
import { api } from './api.js';
import { el } from './dom.js';

export const STRIP_MIN = 8;
export const STRIP_MAX = 64;

/** The count typed, as a whole number from 8 to 64, or null. */
export function parseStripFrames(text) {
  const trimmed = String(text ?? '').trim();
  if (!/^\d+$/.test(trimmed)) return null;
  const value = Number(trimmed);
  return value >= STRIP_MIN && value <= STRIP_MAX ? value : null;
}

/**
 * The field for `current` ({ frame_count } or null when the server could not tell):
 * { nodes, check(), save() }. check() marks the field and answers false for a count out of
 * bounds; save() stores a changed count (throws as the api does).
 */
export function stripFramesField(current) {
  const stored = current?.frame_count ?? null;
  const input = el('input', {
    id: 'settings-strip-frames', type: 'number', min: String(STRIP_MIN), max: String(STRIP_MAX), step: '1',
    inputmode: 'numeric', required: true, 'aria-describedby': 'settings-strip-hint settings-strip-error',
  });
  input.value = String(stored ?? 24);
  input.disabled = stored == null;
  const error = el('p', { class: 'field-error', id: 'settings-strip-error', role: 'alert', hidden: true });
  input.addEventListener('input', () => { fieldMessage(error, null); input.removeAttribute('aria-invalid'); });
  const nodes = [
    el('label', { class: 'field-label', for: 'settings-strip-frames' }, 'フィルムストリップのコマ数'),
    el('div', { class: 'field-row field-row-start' }, input,
      el('p', { class: 'field-hint', id: 'settings-strip-hint' }, `${STRIP_MIN}〜${STRIP_MAX} の整数。次に作るフィルムストリップから使われます。`)),
    error,
  ];
  return {
    nodes,
    check() {
      if (stored == null || parseStripFrames(input.value) != null) return true;
      fieldMessage(error, `フィルムストリップのコマ数は ${STRIP_MIN}〜${STRIP_MAX} の整数で入力してください。`);
      input.setAttribute('aria-invalid', 'true');
      input.focus();
      return false;
    },
    async save() {
      const value = parseStripFrames(input.value);
      if (stored == null || value == null || value === stored) return;
      await api.saveStripSettings(value);
    },
  };
}
