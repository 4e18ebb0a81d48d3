<div class="option radio" id="{{OPTION_ID:h}}"><p>{{OPTION_TEXT}}</p>
{{#OPTION_ITEMS}}<div class="choice"><input type="radio" name="{{OPTION_ID:h}}" id="{{OPTION_ITEM_ID:h}}" value="{{OPTION_ITEM_VALUE:h}}" accesskey="{{OPTION_ITEM_ACCESSKEY:h}}" onclick="{{OPTION_ITEM_ACTION:h}}" {{OPTION_DISABLED:h}}><label for="{{OPTION_ITEM_ID:h}}">{{OPTION_ITEM_NAME:h}}{{OPTION_ITEM_DESC}}</label><span class="advise">{{OPTION_ITEM_ADVISE:h}}</span></div>
{{/OPTION_ITEMS}}</div>
