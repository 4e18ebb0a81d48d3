<p class="layout-caption" id="{{OPTION_ID:h}}">{{OPTION_TEXT}}</p>
