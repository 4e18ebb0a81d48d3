#!/usr/bin/env python3
"""Runs scripts/checkdeps on the fixture tree in checkdeps/, as it is and with one fault added."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.realpath(__file__))
CHECKDEPS = os.path.join(os.path.dirname(HERE), 'checkdeps')
FIXTURE = os.path.join(HERE, 'checkdeps')


def run_on(files):
    """Copies the fixture, writes files ({path: text}) over it, runs the checker."""
    with tempfile.TemporaryDirectory() as top:
        root = os.path.join(top, 'tree')
        shutil.copytree(FIXTURE, root)
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        done = subprocess.run([sys.executable, CHECKDEPS, root], capture_output=True, text=True)
        return done.returncode, done.stdout, done.stderr


HAND_WRITTEN_QUERY = """// A COM object of its own.
STDMETHODIMP Object::QueryInterface(REFIID iid, void** out) {
  if (iid != IID_IUnknown) return E_NOINTERFACE;  // a "}" in a comment
  *out = this;
  return S_OK;
}
"""
HAND_WRITTEN_MESSAGE = ('a hand-written QueryInterface; derive from tw::ComObject or tw::ComInterfaces '
                        '(platform/include/platform/com/object.h), or name the file in a queryinterface '
                        'line of a DEPS file with the reason it keeps its own')


class CheckDepsTest(unittest.TestCase):
    def test_fixture_as_it_is_passes(self):
        # It holds a test reaching the testing toolkit and its library's private header, a
        # bare name with a farther namesake, a narrower subfolder rule that its area's other
        # files are free of, an area without a DEPS file, the composition root and a skipped
        # folder of violations.
        code, out, err = run_on({})
        self.assertEqual((code, err), (0, ''), out)
        self.assertIn('12 files checked, no violations', out)

    def test_faults_are_reported_with_file_line_and_rule(self):
        cases = [
            ('a lower area includes a higher one',
             {'core/base/Bad.cpp': '#include "Base.h"\n#include "Widget.h"\n'},
             'core/base/Bad.cpp:2: include "Widget.h" is not allowed by core/base/DEPS '
             '(resolves to core/ui/Widget.h; core/DEPS:3 deny core/ui: '
             'areas: base may not include ui, which comes after it)'),
            ('an area includes the composition root above it',
             {'core/app/Boot.cpp': '#include "lib/api.h"\n#include "core/module/Module.cpp"\n'},
             'core/app/Boot.cpp:2: include "core/module/Module.cpp" is not allowed by core/DEPS '
             '(resolves to core/module/Module.cpp; no rule allows it)'),
            ('a subfolder narrows its area',
             {'core/ui/model/Paint.cpp': '#include "Widget.h"\n\n#include "lib/window.h"\n'},
             'core/ui/model/Paint.cpp:3: include "lib/window.h" is not allowed by '
             'core/ui/model/DEPS (resolves to lib/include/lib/window.h; core/ui/model/DEPS:2 '
             'deny lib/include/lib/window.h: the model draws nothing)'),
            ('product code includes its own testing folder',
             {'lib/src/uses_fake.cpp': '#include "lib/testing/fake_api.h"\n'},
             'lib/src/uses_fake.cpp:1: include "lib/testing/fake_api.h" is not allowed by '
             'lib/DEPS (resolves to lib/testing/include/lib/testing/fake_api.h; '
             'lib/DEPS:2 deny lib/testing: linked by tests only)'),
            ('another component includes a testing folder',
             {'core/app/Fake.cpp': '#include "lib/testing/fake_api.h"\n'},
             'core/app/Fake.cpp:1: include "lib/testing/fake_api.h" is not allowed by core/DEPS '
             '(resolves to lib/testing/include/lib/testing/fake_api.h; no rule allows it)'),
            ('a private header of another component, under #if',
             {'lib/src/detail/cache.h': '',
              'core/app/Peek.cpp': '#if 1\n#include "detail/cache.h"\n#endif\n'},
             'core/app/Peek.cpp:2: include "detail/cache.h" is not allowed by core/DEPS '
             '(resolves to lib/src/detail/cache.h; no rule allows it)'),
            ('an outside header refused outside tests',
             {'core/app/AppTest.cpp': '#include <vector>\n#include <gtest/gtest.h>\n'},
             'core/app/AppTest.cpp:2: include <gtest/gtest.h> is not allowed by core/DEPS '
             '(outside header; DEPS:3 deny <gtest/>: tests only)'),
            ('a DEPS file without inherit stands alone',
             {'core/ui/model/DEPS': 'deny lib/include/lib/window.h  # the model draws nothing\n'},
             ['core/ui/model/Model.h:%d: include "%s" is not allowed by core/ui/model/DEPS '
              '(resolves to %s; no rule allows it)' % case for case in [
                  (2, 'lib/api.h', 'lib/include/lib/api.h'), (3, 'Base.h', 'core/base/Base.h'),
                  (4, 'Widget.h', 'core/ui/Widget.h')]]),
            ('a bare name with two equally near files',
             {'core/base/Shared.h': '', 'core/ui/Shared.h': '',
              'core/app/UsesShared.cpp': '#include "Shared.h"\n'},
             'core/app/UsesShared.cpp:1: include "Shared.h" is not allowed by core/DEPS '
             '(ambiguous: core/base/Shared.h, core/ui/Shared.h; '
             'include it by a path that picks one)'),
            ('a sub-area includes one that comes after it',
             {'core/app/DEPS': 'inherit\nareas low high\n',
              'core/app/low/Low.h': '#include "Base.h"\n#include "High.h"\n',
              'core/app/high/High.h': '#include "Low.h"\n#include "App.h"\n'},
             'core/app/low/Low.h:2: include "High.h" is not allowed by core/app/DEPS '
             '(resolves to core/app/high/High.h; core/app/DEPS:2 deny core/app/high: '
             'areas: low may not include high, which comes after it)'),
            ('a hand-written QueryInterface body',
             {'core/app/Object.cpp': HAND_WRITTEN_QUERY},
             'core/app/Object.cpp:2: ' + HAND_WRITTEN_MESSAGE),
            ('a folder that is not a listed area',
             {'core/extra/Extra.cpp': '#include "lib/api.h"\n'},
             'core/extra/Extra.cpp: core/extra is not a listed area of core/DEPS:3: '
             'add it to the areas line or give it a DEPS file'),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                code, out, _ = run_on(files)
                self.assertEqual(code, 1, out)
                lines = out.splitlines()
                self.assertEqual(lines[:-1], expected if isinstance(expected, list) else [expected])
                self.assertRegex(lines[-1], r'^checkdeps: \d+ violations in \d+ files checked$')

    def test_subfolder_widens_and_overrides_its_parent(self):
        # lib/DEPS refuses lib/testing; the tests' DEPS allows its include folder, longer.
        code, out, _ = run_on({'lib/tests/more_test.cpp':
                               '#include "lib/testing/fake_api.h"\n#include "lib/window.h"\n'})
        self.assertEqual(code, 0, out)
        # The same path repeated lower down wins over the inherited rule.
        code, out, _ = run_on({'lib/tests/DEPS': 'inherit\nallow lib\nallow lib/testing\n'
                                                 'allow <gtest/>\n',
                               'lib/tests/deep_test.cpp': '#include "lib/testing/fake_api.h"\n'})
        self.assertEqual(code, 0, out)

    def test_query_interface_through_the_template_or_a_listed_file_passes(self):
        for name, files in [
            ('the template for a class counting in its own fields',
             {'core/app/Object.cpp': 'STDMETHODIMP Object::QueryInterface(REFIID iid, void** out) {\n'
                                     '  return tw::ComInterfaces<IA, tw::AlsoAnswers<IB, kOldB>>::Query(this, iid, out);\n}\n'}),
            ('a part forwarding to its owner',
             {'core/app/Part.h': 'STDMETHODIMP QueryInterface(REFIID iid, void** out) override '
                                 '{ return owner_->QueryInterface(iid, out); }\n'}),
            ('a file with a queryinterface line',
             {'core/app/Object.cpp': HAND_WRITTEN_QUERY,
              'core/app/DEPS': 'inherit\nqueryinterface core/app/Object.cpp  # answers E_NOTIMPL\n'}),
            ('a test double', {'lib/tests/fake_object.cpp': HAND_WRITTEN_QUERY}),
        ]:
            with self.subTest(name):
                code, out, _ = run_on(files)
                self.assertEqual(code, 0, out)

    def test_malformed_deps_file_is_an_error(self):
        for name, text, expected in [
            ('unknown directive', 'inherit\npermit lib/include\n', 'lib/DEPS:2: cannot read'),
            ('path leaving the checkout', 'allow ../other\n', 'lib/DEPS:1: paths are relative'),
            ('inherit at the top', None, 'DEPS: inherit, but no DEPS file above it'),
            ('a queryinterface line without its reason', 'inherit\nqueryinterface lib/src\n',
             'lib/DEPS:2: a queryinterface line says why'),
        ]:
            with self.subTest(name):
                files = {'DEPS': 'inherit\n'} if text is None else {'lib/DEPS': text}
                code, out, err = run_on(files)
                self.assertEqual(code, 2, out + err)
                self.assertIn(expected, err)


if __name__ == '__main__':
    unittest.main()
