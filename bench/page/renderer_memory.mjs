// The peak resident memory of this process's renderers, read from /proc (so
// Linux only). With one browser per measurement the peak is that page's.
import fs from 'node:fs';

export function rendererPeak() {
  let peak = 0;
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const cmdline = fs.readFileSync(`/proc/${entry}/cmdline`, 'utf8');
      if (!cmdline.includes('--type=renderer')) continue;
      let pid = Number(entry);
      let ours = false;
      for (let hops = 0; hops < 8 && pid > 1; hops++) {
        const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
        pid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
        if (pid === process.pid) ours = true;
      }
      if (!ours) continue;
      const status = fs.readFileSync(`/proc/${entry}/status`, 'utf8');
      peak = Math.max(peak, Number((status.match(/VmHWM:\s+(\d+)/) || [0, 0])[1]) * 1024);
    } catch {
      // the process ended meanwhile
    }
  }
  return peak;
}
