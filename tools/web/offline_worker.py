#!/usr/bin/env python3
"""The page's service worker for one build: web/service_worker.js with the
build written into it (its version, the name of the cache that keeps it, and
each file the page needs with the hash the worker checks it against as it
arrives). The cache's name is the project's version and a digest of the
files, so every build that differs, even under the same version number, is
a new worker that replaces the old.
    offline_worker.py TEMPLATE BUILD-DIR VERSION OUT FILE...
"""
import base64
import hashlib
import json
import os
import sys

PLACE = '/* the build */ null'


def main():
    if len(sys.argv) < 6:
        sys.exit(__doc__)
    template, folder, version, out, names = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
    files = {}
    whole = hashlib.sha256()
    for name in names:
        with open(os.path.join(folder, name), 'rb') as f:
            digest = hashlib.sha256(f.read()).digest()
        files[name] = 'sha256-' + base64.b64encode(digest).decode('ascii')
        whole.update(name.encode('utf-8') + b'\0' + digest)
    build = {'version': version, 'id': f'{version}-{whole.hexdigest()[:12]}', 'files': files}
    text = open(template, encoding='utf-8').read()
    if text.count(PLACE) != 1:
        sys.exit(f'{template}: want the build\'s place, "{PLACE}", once')
    text = text.replace(PLACE, json.dumps(build, indent=2, sort_keys=False))
    partial = out + '.partial'
    with open(partial, 'w', encoding='utf-8') as f:
        f.write(text)
    os.replace(partial, out)


if __name__ == '__main__':
    main()
