// Bytes the page or the worker has done with, given back at once. The
// collector frees an ArrayBuffer only when it next runs, and it runs when
// the engine's own heap fills, which the bytes of a large text do not
// count towards; meanwhile they stand beside the copies that come next.

/// Gives the memory of `bytes` (a Uint8Array) back now when they are the
/// whole of a buffer of their own, which is detached: they read as empty
/// from then on. True then; false, and nothing done, for part of a buffer,
/// a buffer that cannot be detached (a WebAssembly module's memory), or an
/// engine without ArrayBuffer.prototype.transfer, where the collector frees
/// them in its time.
export function letGo(bytes) {
  const { buffer } = bytes;
  if (typeof buffer.transfer !== 'function' || bytes.byteOffset !== 0 || bytes.byteLength !== buffer.byteLength) {
    return false;
  }
  try {
    buffer.transfer(0);
    return true;
  } catch (error) {
    if (error instanceof TypeError) return false;
    throw error;
  }
}
